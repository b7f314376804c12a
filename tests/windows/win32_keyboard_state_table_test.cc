// The Scroll Lock switch on the real (Wine) system: whether it presses the
// key must follow the system's toggle, also after another program changed it.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include "backends/win32/win32_key_injector.h"
#include "backends/win32/win32_keyboard_state_table.h"

namespace brondel {
namespace {

// Sends for real and counts the presses.
class CountingInjector : public Win32KeyInjector {
 public:
  void SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
               std::uint32_t flags) override {
    if ((flags & kKeyEventKeyUp) == 0) ++presses;
    Win32KeyInjector::SendKey(virtualKey, scanCode, flags);
  }
  int presses = 0;
};

// Scroll Lock pressed and released as by the user in another program: no
// window of this thread has the focus, so only the system sees it.
void UserToggles() {
  Win32KeyInjector user;
  user.SendKey(VK_SCROLL, 70, 0);
  user.SendKey(VK_SCROLL, 70, kKeyEventKeyUp);
}

bool Switch(Win32KeyboardStateTable& states, bool on) {
  VirtualKeyTable table{};
  EXPECT_TRUE(states.Get(table));
  table[VK_SCROLL] = on ? 1 : 0;
  return states.Set(table);
}

TEST(Win32KeyboardStateTable, FollowsTheSystemsToggleAfterAnotherProgramsChange) {
  CountingInjector injector;
  Win32KeyboardStateTable states(injector);
  const bool before = (GetKeyState(VK_SCROLL) & 1) != 0;

  // Off, then on as a recording starts: one press.
  EXPECT_TRUE(Switch(states, false));
  const int first = injector.presses;
  EXPECT_TRUE(Switch(states, true));
  EXPECT_EQ(injector.presses, first + 1);
  VirtualKeyTable table{};
  ASSERT_TRUE(states.Get(table));
  EXPECT_EQ(table[VK_SCROLL] & 1, 1) << "the table shows the new toggle";

  // The user turns it off elsewhere; a switch to on must press again.
  UserToggles();
  EXPECT_TRUE(Switch(states, true));
  EXPECT_EQ(injector.presses, first + 2);
  // And turned on elsewhere, a switch to off must press (the case the user
  // saw inverted: the light stayed on after the recording).
  EXPECT_TRUE(Switch(states, false));
  UserToggles();
  const int beforeOff = injector.presses;
  EXPECT_TRUE(Switch(states, false));
  EXPECT_EQ(injector.presses, beforeOff + 1);
  // Asked twice, the second switch presses nothing.
  EXPECT_TRUE(Switch(states, false));
  EXPECT_EQ(injector.presses, beforeOff + 1);

  Switch(states, before);
}

}  // namespace
}  // namespace brondel
