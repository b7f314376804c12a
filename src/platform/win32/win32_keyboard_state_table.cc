#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "platform/win32/win32_keyboard_state_table.h"

#include <windows.h>

#include "platform/skip_on_error.h"

namespace brondel {

namespace {

constexpr int kScrollLock = VK_SCROLL;  // 145
constexpr std::uint8_t kScrollLockScan = 70;

}  // namespace

bool Win32KeyboardStateTable::Get(VirtualKeyTable& table) {
  return GetKeyboardState(table.data()) != FALSE;
}

bool Win32KeyboardStateTable::Set(const VirtualKeyTable& table) {
  // HACK: the light's state cannot be read back directly. This thread's own
  // entry follows the system's toggle (the input system copies every change
  // into it) and is led only by our own write below, so read it before the
  // write: it is the light as it is now.
  const bool lightOn = (GetKeyState(kScrollLock) & 1) != 0;
  const bool set = SetKeyboardState(const_cast<BYTE*>(table.data())) != FALSE;
  // NOTE: on NT-based Windows SetKeyboardState changes only this thread's
  // table; the light and every other program keep the old toggle. When they
  // differ from what was asked, press and release Scroll Lock once.
  const bool wanted = (table[kScrollLock] & 1) != 0;
  if (lightOn != wanted) {
    SkipOnError([&] { injector_.SendKey(kScrollLock, kScrollLockScan, 0); });
    SkipOnError([&] {
      injector_.SendKey(kScrollLock, kScrollLockScan, kKeyEventKeyUp);
    });
  }
  return set;
}

}  // namespace brondel
