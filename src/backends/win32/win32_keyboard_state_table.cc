#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_keyboard_state_table.h"

#include <windows.h>

#include "platform/skip_on_error.h"
#include "platform/virtual_keys.h"

namespace brondel {

namespace {

static_assert(kVkScrollLock == VK_SCROLL);
constexpr std::uint8_t kScrollLockScan = 70;

}  // namespace

bool Win32KeyboardStateTable::Get(VirtualKeyTable& table) {
  // NOTE: GetKeyboardState gives this thread's table as its messages left
  // it: a toggle made in another program shows only after GetKeyState has
  // brought the table up to date (see Set).
  (void)GetKeyState(kVkScrollLock);
  return GetKeyboardState(table.data()) != FALSE;
}

bool Win32KeyboardStateTable::Set(const VirtualKeyTable& table) {
  // NOTE: GetKeyState (unlike GetKeyboardState) first brings this thread's
  // table up to date, but only with the keys that changed in the system since
  // its last look. So this thread's entry is the light as it is now, as long
  // as nothing but the system writes it.
  const SHORT light = GetKeyState(kVkScrollLock);
  const bool lightOn = (light & 1) != 0;
  // NOTE: a toggle written with SetKeyboardState is this thread's alone and
  // is not taken for a change of the system's: it would stay wrong until the
  // system's toggle changes, and when the user then toggles it back from
  // another program, the entry would agree with the wrong light and the next
  // switch would invert it. So the entry is written as the system has it,
  // and the key press below changes both.
  VirtualKeyTable written = table;
  written[kVkScrollLock] = static_cast<std::uint8_t>((lightOn ? 1 : 0) |
                                                   ((light & 0x8000) ? 0x80 : 0));
  const bool set = SetKeyboardState(written.data()) != FALSE;
  // NOTE: on NT-based Windows SetKeyboardState changes only this thread's
  // table; the light and every other program keep the old toggle. When they
  // differ from what was asked, press and release Scroll Lock once.
  const bool wanted = (table[kVkScrollLock] & 1) != 0;
  if (lightOn != wanted) {
    SkipOnError([&] { injector_.SendKey(kVkScrollLock, kScrollLockScan, 0); });
    SkipOnError([&] {
      injector_.SendKey(kVkScrollLock, kScrollLockScan, kKeyEventKeyUp);
    });
    // Bring this thread's entry along, so a read of the table shows it.
    (void)GetKeyState(kVkScrollLock);
  }
  return set;
}

}  // namespace brondel
