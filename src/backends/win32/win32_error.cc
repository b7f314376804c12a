#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_error.h"

#include <windows.h>
#include <dinput.h>

#include <cstdio>

#include "platform/system_error.h"
#include "backends/win32/win32_user_files.h"

namespace brondel {

namespace {

// UTF-8, as every text above the seam: the system's messages are in the
// user's language, which the ANSI code page may not hold.
std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::string text = Utf8FromWide(buffer);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' '))
    text.pop_back();
  return text;
}

std::string Hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

// DirectInput's own codes, which the system's message table may not know.
#define BRONDEL_DIERR(name) {static_cast<HRESULT>(name), #name}
const struct {
  HRESULT value;
  const char* name;
} kDirectInputErrors[] = {
    BRONDEL_DIERR(DIERR_OLDDIRECTINPUTVERSION),
    BRONDEL_DIERR(DIERR_BETADIRECTINPUTVERSION),
    BRONDEL_DIERR(DIERR_BADDRIVERVER),
    BRONDEL_DIERR(DIERR_DEVICENOTREG),
    BRONDEL_DIERR(DIERR_NOTFOUND),
    BRONDEL_DIERR(DIERR_INVALIDPARAM),
    BRONDEL_DIERR(DIERR_NOINTERFACE),
    BRONDEL_DIERR(DIERR_GENERIC),
    BRONDEL_DIERR(DIERR_OUTOFMEMORY),
    BRONDEL_DIERR(DIERR_UNSUPPORTED),
    BRONDEL_DIERR(DIERR_NOTINITIALIZED),
    BRONDEL_DIERR(DIERR_ALREADYINITIALIZED),
    BRONDEL_DIERR(DIERR_NOAGGREGATION),
    BRONDEL_DIERR(DIERR_OTHERAPPHASPRIO),
    BRONDEL_DIERR(DIERR_INPUTLOST),
    BRONDEL_DIERR(DIERR_ACQUIRED),
    BRONDEL_DIERR(DIERR_NOTACQUIRED),
    BRONDEL_DIERR(DIERR_HANDLEEXISTS),
    BRONDEL_DIERR(DIERR_UNPLUGGED),
};
#undef BRONDEL_DIERR

const char* DirectInputErrorName(HRESULT hresult) {
  for (const auto& error : kDirectInputErrors)
    if (error.value == hresult) return error.name;
  return nullptr;
}

}  // namespace

std::string Win32ErrorText(std::uint32_t code) {
  std::string text = SystemMessage(code);
  return text.empty() ? "Error " + std::to_string(code) : text;
}

std::string HresultText(long hresult) {
  const auto value = static_cast<HRESULT>(hresult);
  std::string text = SystemMessage(static_cast<DWORD>(value));
  // NOTE: some systems only know the bare Win32 code of a FACILITY_WIN32
  // HRESULT (most DIERR_ values are such), so ask again with that.
  if (text.empty() && HRESULT_FACILITY(value) == FACILITY_WIN32)
    text = SystemMessage(static_cast<DWORD>(HRESULT_CODE(value)));
  if (!text.empty()) return text;
  if (const char* name = DirectInputErrorName(value)) return name;
  return "Error " + Hex(static_cast<std::uint32_t>(value));
}

void ThrowLastError(const char* what) {
  const DWORD code = GetLastError();
  std::string text = SystemMessage(code);
  if (text.empty()) text = std::string(what) + " failed, error " + std::to_string(code);
  throw SystemError(text);
}

}  // namespace brondel
