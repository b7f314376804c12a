#include "backends/x11/wine_registry.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace brondel {

namespace {

// "Software\Foo" -> "software\wow6432node\foo"; "" for keys outside Software.
std::string Wow64Name(const std::string& lowerKey) {
  constexpr std::string_view kSoftware = "software\\";
  if (!lowerKey.starts_with(kSoftware)) return "";
  return std::string(kSoftware) + "wow6432node\\" +
         lowerKey.substr(kSoftware.size());
}

// The values of key `name`, or nothing when there is no such key. NOTE:
// wineserver does not write a key that holds only keys; it is there all the
// same, with no values, as the path to the keys below it.
std::optional<std::map<std::string, WineRegistryValue>> FindKey(
    const WineRegistryKeys& keys, const std::string& name) {
  if (const auto found = keys.find(name); found != keys.end())
    return found->second;
  const std::string below = name + "\\";
  const auto next = keys.lower_bound(below);
  if (next != keys.end() && next->first.starts_with(below))
    return std::map<std::string, WineRegistryValue>{};
  return std::nullopt;
}

}  // namespace

std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

WineRegistry::WineRegistry() : path_(WinePrefix() + "/system.reg") {}

long WineRegistry::Open(std::uint32_t root, std::string_view keyName,
                        RegistryKey& key) {
  key = 0;
  // system.reg holds HKEY_LOCAL_MACHINE only.
  if (root != kHkeyLocalMachine) return kRegistryFileNotFound;
  std::ifstream file(path_, std::ios::binary);
  if (!file) return kRegistryFileNotFound;
  std::stringstream text;
  text << file.rdbuf();
  const WineRegistryKeys keys = ParseWineRegistry(text.str());

  std::string name = LowerAscii(keyName);
  while (name.starts_with("\\")) name.erase(0, 1);
  while (name.ends_with("\\")) name.pop_back();
  std::optional<std::map<std::string, WineRegistryValue>> values;
  if (const std::string wow = Wow64Name(name); !wow.empty())
    values = FindKey(keys, wow);
  if (!values) values = FindKey(keys, name);
  if (!values) return kRegistryFileNotFound;

  openKeys_.push_back(std::move(*values));
  open_.push_back(true);
  key = openKeys_.size();
  return kRegistrySuccess;
}

long WineRegistry::Query(RegistryKey key, std::string_view valueName,
                         std::span<char> data, std::uint32_t& size) {
  if (key == 0 || key > openKeys_.size() || !open_[key - 1])
    return kRegistryInvalidHandle;
  const auto& values = openKeys_[key - 1];
  const auto found = values.find(LowerAscii(valueName));
  if (found == values.end()) return kRegistryFileNotFound;
  const std::string& bytes = found->second.bytes;
  const auto needed = static_cast<std::uint32_t>(bytes.size());
  const std::uint32_t room = std::min<std::uint32_t>(
      size, static_cast<std::uint32_t>(data.size()));
  size = needed;
  if (needed > room) return kRegistryMoreData;
  std::memcpy(data.data(), bytes.data(), bytes.size());
  return kRegistrySuccess;
}

long WineRegistry::Close(RegistryKey key) {
  if (key == 0 || key > openKeys_.size() || !open_[key - 1])
    return kRegistryInvalidHandle;
  open_[key - 1] = false;
  openKeys_[key - 1].clear();
  return kRegistrySuccess;
}

}  // namespace brondel
