#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brondel {

using RegistryKey = std::uintptr_t;

inline constexpr std::uint32_t kHkeyLocalMachine = 0x80000002u;

// Result codes of the registry calls, as Windows returns them.
inline constexpr long kRegistrySuccess = 0;
inline constexpr long kRegistryFileNotFound = 2;
inline constexpr long kRegistryInvalidHandle = 6;
inline constexpr long kRegistryMoreData = 234;

// The system registry, read only, with the results of the Windows calls.
class Registry {
 public:
  virtual ~Registry() = default;
  // Opens `keyName` under the root handle `root`; kRegistrySuccess and a key
  // in `key`, or an error code.
  virtual long Open(std::uint32_t root, std::string_view keyName,
                    RegistryKey& key) = 0;
  // Reads the value `valueName` into `data`. On entry `size` is the size of
  // `data` in bytes; on success it is the number of bytes stored, a string's
  // terminating zero included. A value larger than `data` gives
  // kRegistryMoreData.
  virtual long Query(RegistryKey key, std::string_view valueName,
                     std::span<char> data, std::uint32_t& size) = 0;
  virtual long Close(RegistryKey key) = 0;
};

}  // namespace brondel
