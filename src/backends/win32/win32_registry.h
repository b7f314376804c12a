#pragma once

#include "platform/registry.h"

namespace brondel {

// The registry, read only. Keys are opened in the 32-bit view first: the
// emulator's installer is a 32-bit program, so on 64-bit Windows its key
// lives under Wow6432Node.
class Win32Registry : public Registry {
 public:
  long Open(std::uint32_t root, std::string_view keyName,
            RegistryKey& key) override;
  long Query(RegistryKey key, std::string_view valueName, std::span<char> data,
             std::uint32_t& size) override;
  long Close(RegistryKey key) override;
};

}  // namespace brondel
