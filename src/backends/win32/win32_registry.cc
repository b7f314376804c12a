#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_registry.h"

#include <windows.h>

#include <string>

namespace brondel {

namespace {

HKEY AsHkey(std::uintptr_t value) { return reinterpret_cast<HKEY>(value); }

}  // namespace

long Win32Registry::Open(std::uint32_t root, std::string_view keyName,
                         RegistryKey& key) {
  const std::string nameZ(keyName);
  // Root handles are sign-extended 32-bit values (0x80000002 is
  // 0xFFFFFFFF80000002 in a 64-bit HKEY).
  const auto rootKey = AsHkey(static_cast<std::uintptr_t>(
      static_cast<std::intptr_t>(static_cast<std::int32_t>(root))));
  HKEY opened = nullptr;
  LSTATUS status = RegOpenKeyExA(rootKey, nameZ.c_str(), 0,
                                 KEY_READ | KEY_WOW64_32KEY, &opened);
  if (status != ERROR_SUCCESS)
    status = RegOpenKeyExA(rootKey, nameZ.c_str(), 0, KEY_READ, &opened);
  if (status == ERROR_SUCCESS) key = reinterpret_cast<RegistryKey>(opened);
  return status;
}

long Win32Registry::Query(RegistryKey key, std::string_view valueName,
                          std::span<char> data, std::uint32_t& size) {
  const std::string nameZ(valueName);
  DWORD type = 0;
  // Never let the system write past `data`, whatever `size` claims.
  DWORD bytes = size < data.size() ? size : static_cast<DWORD>(data.size());
  const LSTATUS status = RegQueryValueExA(
      AsHkey(key), nameZ.c_str(), nullptr, &type,
      reinterpret_cast<BYTE*>(data.data()), &bytes);
  size = bytes;
  return status;
}

long Win32Registry::Close(RegistryKey key) { return RegCloseKey(AsHkey(key)); }

}  // namespace brondel
