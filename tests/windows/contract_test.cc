// The seams' contracts on Windows: the simulated registry and files beside
// the system's registry (run under Wine here) and the local disk.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "contract/contracts.h"
#include "backends/win32/win32_file_finder.h"
#include "backends/win32/win32_registry.h"
#include "backends/win32/win32_user_files.h"

namespace brondel {
namespace {

// Keys made under HKEY_LOCAL_MACHINE in the 32-bit view, where the
// emulator's 32-bit installer writes, and removed again afterwards.
class Win32RegistryWorld {
 public:
  static constexpr const char* kName = "Win32";
  static constexpr bool kCanFailClose = false;

  Win32RegistryWorld() { RemoveContractKey(); }
  ~Win32RegistryWorld() { RemoveContractKey(); }
  Win32RegistryWorld(const Win32RegistryWorld&) = delete;
  Win32RegistryWorld& operator=(const Win32RegistryWorld&) = delete;

  Registry& registry() { return registry_; }

  void SetValue(std::string_view keyName, std::string_view valueName,
                RegistryValueType type, std::string_view bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, std::string(keyName).c_str(),
                              0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // NOTE: RegSetValueExA counts a string's zero that the caller left out
    // when one follows the data in memory; a byte that is not zero there
    // keeps the size as given.
    const std::string data = std::string(bytes) + '!';
    EXPECT_EQ(RegSetValueExA(key, std::string(valueName).c_str(), 0,
                             type == RegistryValueType::kText ? REG_SZ
                                                              : REG_BINARY,
                             reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void FailCloses() {}

 private:
  static void RemoveContractKey() {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0,
                      KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                      &software) != ERROR_SUCCESS)
      return;
    const std::string name(kContractKey.substr(kContractKey.find('\\') + 1));
    RegDeleteTreeA(software, name.c_str());
    RegCloseKey(software);
  }

  Win32Registry registry_;
};

INSTANTIATE_CONTRACTS(Windows, Win32RegistryWorld, Win32FileFinder);

// The local disk through the Win32 files, in a temporary folder.
class Win32UserFilesWorld {
 public:
  static constexpr const char* kName = "Win32";
  Win32UserFilesWorld() {
    namespace fs = std::filesystem;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = (fs::temp_directory_path() / ("brondel-user-files-" + std::to_string(stamp)))
                .string();
    fs::create_directory(root_);
  }
  ~Win32UserFilesWorld() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Win32UserFilesWorld(const Win32UserFilesWorld&) = delete;
  Win32UserFilesWorld& operator=(const Win32UserFilesWorld&) = delete;

  UserFiles& files() { return files_; }
  std::string Path(std::string_view name) { return root_ + "\\" + std::string(name); }
  void PutFile(std::string_view name, std::string_view content) {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  void PutFolder(std::string_view name) { std::filesystem::create_directory(Path(name)); }
  // The null device: a name that is no file on any Windows.
  std::string OtherPath() { return "\\\\.\\NUL"; }
  // NOTE: making a link needs a privilege (or developer mode) on Windows;
  // rows with links are left out where the system refuses.
  bool PutLink(std::string_view name, std::string_view target) {
    std::error_code error;
    std::filesystem::create_symlink(target, Path(name), error);
    return !error && std::filesystem::is_symlink(Path(name));
  }
  std::optional<std::string> Content(std::string_view name) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(Path(name), error)))
      return std::nullopt;
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
  Win32UserFiles files_;
};

using WindowsUserFilesWorlds = ::testing::Types<FakeUserFilesWorld, Win32UserFilesWorld>;
INSTANTIATE_TYPED_TEST_SUITE_P(Windows, UserFilesContract, WindowsUserFilesWorlds, WorldNames);

}  // namespace
}  // namespace brondel
