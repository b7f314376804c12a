#pragma once

#include <cstdint>
#include <string>

namespace brondel {

// The system's own text for a Win32 error code (GetLastError, LSTATUS).
std::string Win32ErrorText(std::uint32_t code);

// The text for an HRESULT: the system's message where it has one, else the
// DirectInput error's name, else the value in hex.
std::string HresultText(long hresult);

// Throws SystemError with the text of GetLastError(), prefixed by `what`
// only when the system has no text of its own.
[[noreturn]] void ThrowLastError(const char* what);

}  // namespace brondel
