#pragma once

// What every KeyboardStateTable must do with Scroll Lock, the one entry
// Brondel writes: the light follows the entry written, a toggle made
// elsewhere (the user's key, another program) reads back as it is, and a
// switch after it still lands where it was asked, however the two differed.
//
//   struct SomeKeyStateWorld {
//     static constexpr const char* kName;
//     KeyboardStateTable& table();
//     bool LightOn();     // the toggle as the user and other programs see it
//     void UserToggles(); // Scroll Lock pressed and released elsewhere
//   };

#include <gtest/gtest.h>

#include "platform/keyboard_state_table.h"
#include "platform/virtual_keys.h"

namespace brondel {

template <typename World>
class KeyStateTableContract : public ::testing::Test {
 protected:
  ~KeyStateTableContract() override { (void)Switch(false); }

  // Reads the table, asks for Scroll Lock `on`, writes it back.
  bool Switch(bool on) {
    VirtualKeyTable table{};
    if (!world_.table().Get(table)) return false;
    table[kVkScrollLock] = on ? 1 : 0;
    return world_.table().Set(table);
  }
  bool EntryOn() {
    VirtualKeyTable table{};
    EXPECT_TRUE(world_.table().Get(table));
    return (table[kVkScrollLock] & 1) != 0;
  }

  World world_;
};

TYPED_TEST_SUITE_P(KeyStateTableContract);

TYPED_TEST_P(KeyStateTableContract, TheLightFollowsTheEntryWritten) {
  for (const bool on : {false, true, true, false, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    ASSERT_TRUE(this->Switch(on));
    EXPECT_EQ(this->world_.LightOn(), on);
    EXPECT_EQ(this->EntryOn(), on) << "the table reads back what was written";
  }
}

TYPED_TEST_P(KeyStateTableContract, AToggleFromElsewhereIsReadBackAndSwitchedFrom) {
  ASSERT_TRUE(this->Switch(false));
  this->world_.UserToggles();
  EXPECT_TRUE(this->world_.LightOn());
  EXPECT_TRUE(this->EntryOn());
  ASSERT_TRUE(this->Switch(false)) << "off again, as a recording's end does";
  EXPECT_FALSE(this->world_.LightOn());
  ASSERT_TRUE(this->Switch(true));
  this->world_.UserToggles();
  EXPECT_FALSE(this->EntryOn());
  ASSERT_TRUE(this->Switch(true));
  EXPECT_TRUE(this->world_.LightOn());
}

REGISTER_TYPED_TEST_SUITE_P(KeyStateTableContract, TheLightFollowsTheEntryWritten,
                            AToggleFromElsewhereIsReadBackAndSwitchedFrom);

}  // namespace brondel
