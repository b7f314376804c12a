#pragma once

// What every KeyboardSource and KeyInjector must do together: the source
// sees the whole keyboard in the background, the user's keys and the keys
// the injector sends alike, with the scan codes they were sent with; it
// sleeps until a key may have moved; and a source that is not open refuses
// to read.
//
//   struct SomeKeyboardWorld {
//     static constexpr const char* kName;
//     KeyboardSource& source();
//     KeyInjector& injector();
//     // A window of this program to open the source for.
//     NativeWindow window();
//     // Whether a key held down as the source opens reads as down from the
//     // first read (not so for DirectInput under Wine: see keyboard_source.h).
//     static constexpr bool kSeesKeysHeldAtOpen;
//     // A scan code the source cannot show at all, -1 for none (F24's
//     // under Wine 8's DirectInput).
//     static constexpr int kUnseenScanCode;
//     // The user's own key through the system (not through injector()), at
//     // once or about 30 ms from now, while the caller waits.
//     void UserKey(int scanCode, bool down);
//     void UserKeySoon(int scanCode, bool down);
//     // Ends what UserKeySoon began.
//     void Join();
//     // Part of window() is uncovered and must be drawn again; the window
//     // draws what it must (as the program does when told).
//     void UncoverWindow();
//     void DrawWindow();
//     // Only where the display keeps every window's picture itself (a
//     // Wayland compositor: the device backend): no window is ever
//     // uncovered, and the source is never told to draw.
//     static constexpr bool kWindowsNeverUncovered = true;
//   };

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "input/key_tables.h"
#include "platform/key_injector.h"
#include "platform/keyboard_source.h"
#include "platform/system_error.h"

namespace brondel {

template <typename World>
class KeyboardContract : public ::testing::Test {
 protected:
  // Opens the source on the world's window and reads until nothing the
  // opening stirred up is left to wait for.
  KeyboardSource& OpenSettled() {
    KeyboardSource& source = world_.source();
    source.Open(world_.window());
    ScanCodeState state{};
    source.Read(state);
    while (source.WaitForChange(0) != WaitEnd::TimedOut) source.Read(state);
    return source;
  }

  // Waits and reads until the source shows `scanCode` down (or up); at
  // most 50 waits of 100 ms.
  bool Sees(int scanCode, bool down) {
    KeyboardSource& source = world_.source();
    ScanCodeState state{};
    for (int wait = 0; wait < 50; ++wait) {
      source.Read(state);
      if ((state[static_cast<std::size_t>(scanCode)] != 0) == down) return true;
      source.WaitForChange(100);
    }
    // What the source shows instead, for the failure's message.
    std::string shown;
    for (std::size_t code = 0; code < state.size(); ++code)
      if (state[code] != 0) shown += " " + std::to_string(code);
    std::printf("the source shows down:%s\n", shown.empty() ? " nothing" : shown.c_str());
    return false;
  }

  World world_;
};

TYPED_TEST_SUITE_P(KeyboardContract);

TYPED_TEST_P(KeyboardContract, ASourceThatIsNotOpenRefusesToRead) {
  KeyboardSource& source = this->world_.source();
  ScanCodeState state{};
  EXPECT_THROW(source.Read(state), SystemError);
  source.Open(this->world_.window());
  EXPECT_NO_THROW(source.Read(state));
  source.Release();
  EXPECT_THROW(source.Read(state), SystemError);
}

// Every key a recording may read and a playback send, plain and
// E0-prefixed, as the player sends it: its virtual key, scan code and flag.
TYPED_TEST_P(KeyboardContract, InjectedKeysAreSeenWithTheScanCodeTheyWereSentWith) {
  KeyboardSource& source = this->world_.source();
  KeyInjector& injector = this->world_.injector();
  source.Open(this->world_.window());
  for (const KeyInfo& key : kKeys) {
    SCOPED_TRACE(std::string(key.name));
    if (key.scan == TypeParam::kUnseenScanCode) continue;
    const std::uint32_t extended = key.Extended() ? kKeyEventExtendedKey : 0;
    injector.SendKey(key.SentVirtualKey(), key.MakeCode(), extended);
    injector.WaitDelivered();
    EXPECT_TRUE(this->Sees(key.scan, true));
    injector.SendKey(key.SentVirtualKey(), key.MakeCode(), extended | kKeyEventKeyUp);
    injector.WaitDelivered();
    EXPECT_TRUE(this->Sees(key.scan, false));
  }
  source.Release();
}

TYPED_TEST_P(KeyboardContract, TheUsersKeysAreSeenAndAKeyHeldBeforeOpeningFromTheFirstRead) {
  auto& world = this->world_;
  world.source().Open(world.window());
  world.UserKey(42, true);  // left Shift
  EXPECT_TRUE(this->Sees(42, true));
  world.UserKey(42, false);
  EXPECT_TRUE(this->Sees(42, false));
  world.source().Release();

  world.UserKey(54, true);  // right Shift, held before the source opens
  world.source().Open(world.window());
  if (TypeParam::kSeesKeysHeldAtOpen) {
    ScanCodeState state{};
    world.source().Read(state);
    EXPECT_NE(state[54], 0);
  }
  world.UserKey(54, false);
  EXPECT_TRUE(this->Sees(54, false));
  world.source().Release();
}

TYPED_TEST_P(KeyboardContract, AWaitEndsOnAKeyOrItsTimeout) {
  auto& world = this->world_;
  KeyboardSource& source = this->OpenSettled();

  EXPECT_EQ(source.WaitForChange(60), WaitEnd::TimedOut) << "nothing moved";

  // A key while it sleeps wakes it, and the next read shows the key.
  world.UserKeySoon(54, true);
  WaitEnd woke = source.WaitForChange(10000);
  world.Join();
  EXPECT_EQ(woke, WaitEnd::KeysMayHaveChanged);
  EXPECT_TRUE(this->Sees(54, true));

  // A key that moved before the wait, not read yet: it does not sleep.
  world.UserKey(54, false);
  EXPECT_EQ(source.WaitForChange(10000), WaitEnd::KeysMayHaveChanged);
  EXPECT_TRUE(this->Sees(54, false));
  source.Release();
}

// A wait inside a recording or a playback holds the window's only thread:
// the source tells it when part of its window must be drawn again, and
// only while it is open.
TYPED_TEST_P(KeyboardContract, AWaitEndsWhenTheWindowMustBeDrawn) {
  if constexpr (requires { TypeParam::kWindowsNeverUncovered; })
    GTEST_SKIP() << "the display keeps every window's picture: nothing to draw";
  auto& world = this->world_;
  KeyboardSource& source = this->OpenSettled();

  world.UncoverWindow();
  EXPECT_EQ(source.WaitForChange(10000), WaitEnd::WindowNeedsPaint);
  world.DrawWindow();
  EXPECT_EQ(source.WaitForChange(30), WaitEnd::TimedOut) << "drawn, told no more";
  source.Release();
}

// The window stops its tick only while every key is up.
TYPED_TEST_P(KeyboardContract, TheWindowMayRestOnlyWhileEveryKeyIsUp) {
  auto& world = this->world_;
  KeyboardSource& source = world.source();
  source.Open(world.window());
  ASSERT_TRUE(this->Sees(54, false));
  EXPECT_FALSE(source.KeyDownOrPending());
  world.UserKey(54, true);
  ASSERT_TRUE(this->Sees(54, true));
  EXPECT_TRUE(source.KeyDownOrPending()) << "a key is down";
  world.UserKey(54, false);
  ASSERT_TRUE(this->Sees(54, false));
  EXPECT_FALSE(source.KeyDownOrPending());
  source.Release();
}

REGISTER_TYPED_TEST_SUITE_P(KeyboardContract, AWaitEndsWhenTheWindowMustBeDrawn,
                            TheWindowMayRestOnlyWhileEveryKeyIsUp, ASourceThatIsNotOpenRefusesToRead,
                            InjectedKeysAreSeenWithTheScanCodeTheyWereSentWith,
                            TheUsersKeysAreSeenAndAKeyHeldBeforeOpeningFromTheFirstRead,
                            AWaitEndsOnAKeyOrItsTimeout);

}  // namespace brondel
