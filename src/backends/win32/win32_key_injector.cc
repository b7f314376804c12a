#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_key_injector.h"

#include <windows.h>

#include "backends/win32/win32_error.h"

namespace brondel {

void Win32KeyInjector::SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
                               std::uint32_t flags) {
  // SendInput rather than keybd_event only because it reports a refusal
  // (a UIPI block of a more privileged focus window, a locked desktop).
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = scanCode;
  input.ki.dwFlags = flags;
  input.ki.time = 0;
  input.ki.dwExtraInfo = 0;
  if (SendInput(1, &input, sizeof input) != 1) ThrowLastError("SendInput");
}

}  // namespace brondel
