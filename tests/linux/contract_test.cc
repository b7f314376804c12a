// The seams' contracts on Linux: the simulated registry and files beside the
// Wine prefix's registry file and the local disk.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contract/contracts.h"
#include "backends/x11/posix_file_finder.h"
#include "backends/x11/posix_user_files.h"
#include "backends/x11/wine_registry.h"

namespace brondel {
namespace {

// A Wine prefix of its own whose system.reg is written the way wineserver
// saves it, so that the reader meets the forms it meets in a real prefix.
class WineRegistryWorld {
 public:
  static constexpr const char* kName = "WineRegistry";
  static constexpr bool kCanFailClose = false;

  WineRegistryWorld() {
    char name[] = "/tmp/brondel-prefix-XXXXXX";
    prefix_ = mkdtemp(name);
    registry_.emplace(prefix_ + "/system.reg");
  }
  ~WineRegistryWorld() { std::filesystem::remove_all(prefix_); }
  WineRegistryWorld(const WineRegistryWorld&) = delete;
  WineRegistryWorld& operator=(const WineRegistryWorld&) = delete;

  Registry& registry() { return *registry_; }

  void SetValue(std::string_view keyName, std::string_view valueName,
                RegistryValueType type, std::string_view bytes) {
    // A 32-bit installer on a 64-bit prefix writes to the 32-bit view.
    std::string key(keyName);
    constexpr std::string_view kSoftware = "Software\\";
    if (key.starts_with(kSoftware))
      key.insert(kSoftware.size(), "Wow6432Node\\");
    keys_[key][std::string(valueName)] = ValueLine(valueName, type, bytes);
    Save();
  }
  void FailCloses() {}

 private:
  // As wineserver escapes names and strings: C escapes, else octal (three
  // digits where an octal digit follows) below a space; a backslash and the
  // two `quotes` after a backslash.
  static std::string Escaped(std::string_view text, const char* quotes) {
    constexpr std::string_view kLetters = ".......abtnvfr.............e....";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      EXPECT_LT(c, 128) << "the rows hold plain ASCII only";
      if (c < 32) {
        const bool digitNext =
            i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7';
        char escape[8];
        if (kLetters[c] != '.')
          std::snprintf(escape, sizeof escape, "\\%c", kLetters[c]);
        else
          std::snprintf(escape, sizeof escape, digitNext ? "\\%03o" : "\\%o", c);
        out += escape;
        continue;
      }
      if (c == '\\' || c == quotes[0] || c == quotes[1]) out += '\\';
      out += static_cast<char>(c);
    }
    return out;
  }

  // `"name"=...`: a string that ends in its zero in quotes; other strings
  // (empty, or without the zero) and binary data as hex bytes, strings in
  // UTF-16, 76 columns to a line.
  static std::string ValueLine(std::string_view name, RegistryValueType type,
                               std::string_view bytes) {
    std::string line = "\"" + Escaped(name, "\"\"") + "\"=";
    const bool text = type == RegistryValueType::kText;
    if (text && !bytes.empty() && bytes.back() == '\0')
      return line + "\"" + Escaped(bytes.substr(0, bytes.size() - 1), "\"\"") +
             "\"\n";
    std::string data;
    for (char c : bytes) {
      data += c;
      if (text) data += '\0';
    }
    line += text ? "hex(1):" : "hex:";
    std::size_t column = line.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(data[i]));
      line += hex;
      column += 2;
      if (i + 1 < data.size()) {
        line += ',';
        if (++column > 76) {
          line += "\\\n  ";
          column = 2;
        }
      }
    }
    return line + "\n";
  }

  // NOTE: wineserver leaves out a key that holds only keys; it is there
  // all the same, made on the way to the keys below it.
  void Save() const {
    std::ofstream file(prefix_ + "/system.reg", std::ios::binary | std::ios::trunc);
    file << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
            "#arch=win64\n";
    for (const auto& [key, values] : keys_) {
      file << "\n[" << Escaped(key, "[]") << "] 1700000000\n#time=1da4f2b3c4d5e6f\n";
      for (const auto& [name, line] : values) file << line;
    }
  }

  std::string prefix_;
  std::optional<WineRegistry> registry_;
  std::map<std::string, std::map<std::string, std::string>> keys_;
};

INSTANTIATE_CONTRACTS(Linux, WineRegistryWorld, PosixFileFinder);

// The local disk through the POSIX files, in a temporary folder.
class PosixUserFilesWorld {
 public:
  static constexpr const char* kName = "Posix";
  PosixUserFilesWorld() {
    char name[] = "/tmp/brondel-user-files-XXXXXX";
    root_ = mkdtemp(name);
  }
  ~PosixUserFilesWorld() { std::filesystem::remove_all(root_); }
  PosixUserFilesWorld(const PosixUserFilesWorld&) = delete;
  PosixUserFilesWorld& operator=(const PosixUserFilesWorld&) = delete;

  UserFiles& files() { return files_; }
  std::string Path(std::string_view name) { return root_ + "/" + std::string(name); }
  void PutFile(std::string_view name, std::string_view content) {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  void PutFolder(std::string_view name) { std::filesystem::create_directory(Path(name)); }
  std::string OtherPath() {
    // NOTE: a pipe with no writer: a plain open() would wait for ever.
    const std::string fifo = Path("fifo");
    return mkfifo(fifo.c_str(), 0600) == 0 ? fifo : "";
  }
  bool PutLink(std::string_view name, std::string_view target) {
    std::error_code error;
    std::filesystem::create_symlink(target, Path(name), error);
    return !error;
  }
  std::optional<std::string> Content(std::string_view name) {
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(Path(name))))
      return std::nullopt;
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
  PosixUserFiles files_;
};

using LinuxUserFilesWorlds = ::testing::Types<FakeUserFilesWorld, PosixUserFilesWorld>;
INSTANTIATE_TYPED_TEST_SUITE_P(Linux, UserFilesContract, LinuxUserFilesWorlds, WorldNames);

}  // namespace
}  // namespace brondel
