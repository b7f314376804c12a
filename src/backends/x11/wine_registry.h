#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace brondel {

// One value of a Wine registry file, as the Windows call hands it out: a
// string's bytes with its terminating zero, other types as their raw bytes.
struct WineRegistryValue {
  std::string bytes;
};

// The keys of one Wine registry file: key path (lower case, "\" separated)
// -> value name (lower case; "" is the default value) -> value.
using WineRegistryKeys =
    std::map<std::string, std::map<std::string, WineRegistryValue>>;

// Key paths and value names compare without regard to ASCII case, so both
// are kept in lower case.
std::string LowerAscii(std::string_view text);

// Reads the text of a Wine registry file ("WINE REGISTRY Version 2"). Lines
// it cannot read are skipped; nothing in the file is ever run.
WineRegistryKeys ParseWineRegistry(std::string_view text);

// The folder of the Wine prefix that Windows programs run in: $WINEPREFIX,
// else ~/.wine.
std::string WinePrefix();

// HKEY_LOCAL_MACHINE of the Wine prefix ($WINEPREFIX, else ~/.wine), read
// from its system.reg with the results of the Windows calls. A 32-bit
// program on a 64-bit prefix sees Software\Wow6432Node\..., so that is where
// a key is looked up first.
class WineRegistry : public Registry {
 public:
  WineRegistry();
  explicit WineRegistry(std::string systemRegPath)
      : path_(std::move(systemRegPath)) {}

  long Open(std::uint32_t root, std::string_view keyName,
            RegistryKey& key) override;
  long Query(RegistryKey key, std::string_view valueName, std::span<char> data,
             std::uint32_t& size) override;
  long Close(RegistryKey key) override;

 private:
  std::string path_;
  // Handle n refers to openKeys_[n - 1]; a closed slot holds no map.
  std::vector<std::map<std::string, WineRegistryValue>> openKeys_;
  std::vector<bool> open_;
};

}  // namespace brondel
