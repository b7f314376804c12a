#pragma once
// One key event by scan code, as a keyboard sends it; the test programs'
// codes above 127 stand for the extended keys (code - 128 with the E0
// prefix). Returns false when the system did not take the event.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

inline bool SendScanCode(int code, bool up) {
  const bool extended = code >= 128;
  const auto scan = static_cast<WORD>(extended ? code - 128 : code);
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = scan;
  input.ki.wVk = static_cast<WORD>(
      MapVirtualKeyA(extended ? 0xE000u | scan : scan, MAPVK_VSC_TO_VK_EX));
  input.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0u) |
                     (up ? KEYEVENTF_KEYUP : 0u);
  return SendInput(1, &input, sizeof input) == 1;
}
