#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_registry.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backends/win32/win32_user_files.h"

namespace brondel {

namespace {

HKEY AsHkey(std::uintptr_t value) { return reinterpret_cast<HKEY>(value); }

}  // namespace

long Win32Registry::Open(std::uint32_t root, std::string_view keyName,
                         RegistryKey& key) {
  const std::wstring nameZ = WideFromUtf8(keyName);
  // Root handles are sign-extended 32-bit values (0x80000002 is
  // 0xFFFFFFFF80000002 in a 64-bit HKEY).
  const auto rootKey = AsHkey(static_cast<std::uintptr_t>(
      static_cast<std::intptr_t>(static_cast<std::int32_t>(root))));
  HKEY opened = nullptr;
  LSTATUS status = RegOpenKeyExW(rootKey, nameZ.c_str(), 0,
                                 KEY_READ | KEY_WOW64_32KEY, &opened);
  if (status != ERROR_SUCCESS)
    status = RegOpenKeyExW(rootKey, nameZ.c_str(), 0, KEY_READ, &opened);
  if (status == ERROR_SUCCESS) key = reinterpret_cast<RegistryKey>(opened);
  return status;
}

// NOTE: read as wide characters and handed on as UTF-8, the text every
// caller above the seam speaks: the ANSI form would turn a path outside the
// ANSI code page (an installer writes wide text) into question marks. The
// sizes are those of the UTF-8 text, its terminating zero included, so a
// value fits when its UTF-8 form fits `data`.
long Win32Registry::Query(RegistryKey key, std::string_view valueName,
                          std::span<char> data, std::uint32_t& size) {
  const std::wstring nameZ = WideFromUtf8(valueName);
  const DWORD room = size < data.size() ? size : static_cast<DWORD>(data.size());
  std::vector<wchar_t> wide(static_cast<std::size_t>(room) + 2, L'\0');
  DWORD type = 0;
  DWORD bytes = 0;
  LSTATUS status = ERROR_MORE_DATA;
  // The whole value, however long, so that its UTF-8 size can be told.
  for (int attempt = 0; attempt < 4 && status == ERROR_MORE_DATA; ++attempt) {
    if (attempt > 0) wide.assign(bytes / sizeof(wchar_t) + 2, L'\0');
    bytes = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    status = RegQueryValueExW(AsHkey(key), nameZ.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(wide.data()), &bytes);
  }
  if (status != ERROR_SUCCESS) {
    size = 0;
    return status;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    // Not text: its bytes as they are, as the ANSI form gave them.
    if (bytes > room) {
      size = bytes;
      return ERROR_MORE_DATA;
    }
    std::copy_n(reinterpret_cast<const char*>(wide.data()), bytes, data.data());
    size = bytes;
    return ERROR_SUCCESS;
  }
  const std::size_t units = bytes / sizeof(wchar_t);
  if (units == 0) {
    size = 0;
    return ERROR_SUCCESS;
  }
  // The stored units, whether or not the writer stored a terminating zero.
  const bool terminated = wide[units - 1] == L'\0';
  const int length = static_cast<int>(terminated ? units - 1 : units);
  const int utf8 = length == 0 ? 0
                               : WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr,
                                                     0, nullptr, nullptr);
  const DWORD needed = static_cast<DWORD>(utf8) + (terminated ? 1 : 0);
  if (needed > room) {
    size = needed;
    return ERROR_MORE_DATA;
  }
  if (utf8 > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, data.data(), utf8, nullptr, nullptr);
  if (terminated) data[static_cast<std::size_t>(utf8)] = '\0';
  size = needed;
  return ERROR_SUCCESS;
}

long Win32Registry::Close(RegistryKey key) { return RegCloseKey(AsHkey(key)); }

}  // namespace brondel
