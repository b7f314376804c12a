#include "macro/player.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/fake_rig.h"
#include "platform/system_error.h"

namespace brondel {
namespace {

constexpr std::uint32_t kUp = kKeyEventKeyUp;
constexpr std::uint32_t kExt = kKeyEventExtendedKey;

// One event as the player sends it: the same injection 20 times, at `atMs`.
std::vector<InjectedKey> Twenty(std::uint8_t vk, std::uint8_t scan,
                                std::uint32_t flags, std::uint64_t atMs) {
  return std::vector<InjectedKey>(20, InjectedKey{vk, scan, flags, atMs});
}

std::vector<InjectedKey> Join(std::initializer_list<std::vector<InjectedKey>> parts) {
  std::vector<InjectedKey> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Load();
    // Fine-grained reads, so that waits end within a tick of their target.
    rig.fake.keyboard.readCostMicros = 10;
  }
  void Play(const std::string& macro, std::int16_t adjust = 300) {
    rig.Slot(116) = macro;
    rig.fake.view.slider = adjust;
    rig.form.PlayKeys(116);
  }
  const std::vector<InjectedKey>& Sent() { return rig.fake.injector.events; }

  FakeRig rig;
};

TEST_F(PlayerTest, PressWaitRelease) {
  Play("\x01" "A|500|\x02" "A", 300);
  EXPECT_EQ(Sent(), Join({Twenty(65, 30, 0, 0), Twenty(65, 30, kUp, 200)}));
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
}

TEST_F(PlayerTest, EachKeyGoesWithItsOwnScanCode) {
  // Key code, its scan code and whether it is an E0 key.
  struct Case {
    char key;
    std::uint8_t scan;
    std::uint32_t extended;
  };
  const Case cases[] = {
      {'&', 72, kExt},   // Up (200)
      {'$', 71, kExt},   // Home (199)
      {'.', 83, kExt},   // Delete (211)
      {'\r', 28, 0},     // Enter
      {'1', 2, 0},       // the 1 key
      {'W', 17, 0},
      {'Z', 0, 0},       // not a watched key: no scan code
      {'|', 0, 0},       // whatever follows a mark is a key code
  };
  for (const Case& c : cases) {
    rig.fake.injector.events.clear();
    Play(std::string("\x01") + c.key + "\x02" + c.key);
    const auto vk = static_cast<std::uint8_t>(c.key);
    EXPECT_EQ(Sent(), Join({Twenty(vk, c.scan, c.extended, 0),
                            Twenty(vk, c.scan, kUp | c.extended, 0)}))
        << int(vk);
  }
}

TEST_F(PlayerTest, DelaysAgainstTheAdjustment) {
  struct Case {
    std::string macro;
    std::int16_t adjust;
    std::uint32_t base;  // the tick counter at the start
    std::uint64_t pressAt;
  };
  const Case cases[] = {
      {"|500|\x01" "A", 300, 0, 200},
      {"|300|\x01" "A", 300, 0, 0},    // not larger than the adjustment
      {"|100|\x01" "A", 300, 0, 0},
      {"|0|\x01" "A", 0, 0, 0},
      {"{250|\x01" "A", 0, 0, 250},    // "{" opens a field like "|"
      {"{25{0|\x01" "A", 0, 0, 25},    // ...and only "|" closes it
      {"|1002.5|\x01" "A", 0, 0, 1002},  // the target tick rounds half to even
      {"|1003.5|\x01" "A", 0, 0, 1004},
      {"|1002.5|\x01" "A", 0, 1, 1003},  // 1003.5 from an odd start
      {"|0000000007|\x01" "A", 0, 0, 7},   // the 10 characters read
      {"|00000000007|\x01" "A", 0, 0, 0},  // an 11th is not
      {"|40x|\x01" "A", 0, 0, 40},     // the number ends where digits end
      {"||\x01" "A", 0, 0, 0},         // no digits: 0
      {"|500|\x01" "A", 5000, 0, 0},
      // Across the passage of the counter to negative values and past 2^32.
      {"|500|\x01" "A", 0, 0x7FFFFF00u, 500},
      {"|500|\x01" "A", 0, 0xFFFFFF00u, 500},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    local.fake.keyboard.readCostMicros = 10;
    local.fake.clock.base = c.base;
    local.Slot(117) = c.macro;
    local.fake.view.slider = c.adjust;
    local.form.PlayKeys(117);
    ASSERT_EQ(local.fake.injector.events.size(), 40u) << c.macro;
    EXPECT_EQ(local.fake.injector.events.front().atMs, c.pressAt) << c.macro;
    EXPECT_EQ(local.fake.injector.KeysDown().size(), 0u) << c.macro;
  }
}

TEST_F(PlayerTest, RightShiftIsLookedAtOnceEvenWithoutAWait) {
  Play("|100|\x01" "A\x02" "A", 300);
  EXPECT_EQ(rig.fake.keyboard.reads, 1u);
}

TEST_F(PlayerTest, RightShiftAtADelayEndsAndReleasesWhatWasPressed) {
  rig.fake.keyboard.Hold(54, 100, 2000);
  Play("\x01" "A\x01" "&|900|\x02" "A\x02" "&|50|\x01" "S", 0);
  EXPECT_EQ(Sent(), Join({Twenty(65, 30, 0, 0), Twenty(38, 72, kExt, 0),
                          Twenty(65, 30, kUp, 100),
                          Twenty(38, 72, kUp | kExt, 100)}));
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
}

TEST_F(PlayerTest, MacroEndingOnAPressReleasesIt) {
  Play("\x01" "A|20|\x01" "S\x02" "A");
  EXPECT_EQ(Sent(), Join({Twenty(65, 30, 0, 0), Twenty(83, 31, 0, 0),
                          Twenty(65, 30, kUp, 0), Twenty(83, 31, kUp, 0)}));
}

TEST_F(PlayerTest, FieldThatNothingClosesEndsThePlayback) {
  Play("\x01" "A|10\x02" "A");
  EXPECT_EQ(Sent(), Join({Twenty(65, 30, 0, 0), Twenty(65, 30, kUp, 0)}))
      << "the press once, then its release; the macro does not start over";
}

TEST_F(PlayerTest, ErrorsEndThePlaybackWithNoKeyLeftDown) {
  struct Case {
    const char* name;
    std::string macro;
    std::function<void(FakeRig&)> arrange;
    std::size_t pressesSent;
  };
  const Case cases[] = {
      {"mark at the end", "\x01" "A\x01", [](FakeRig&) {}, 20},
      {"wait beyond 2^31 ticks", "\x01" "A|9999999999|\x02" "A",
       [](FakeRig&) {}, 20},
      {"keyboard unreadable at the delay", "\x01" "A|10|\x02" "A",
       [](FakeRig& r) {
         r.fake.keyboard.readFails = [](std::uint64_t) { return true; };
       },
       20},
      {"injection fails", "\x01" "A\x01" "S|10|\x02" "A",
       [](FakeRig& r) { r.fake.system.failAt = r.fake.system.calls + 3 + 25; },
       25},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    local.Slot(116) = c.macro;
    c.arrange(local);
    EXPECT_ANY_THROW(local.form.PlayKeys(116)) << c.name;
    std::size_t presses = 0;
    for (const InjectedKey& key : local.fake.injector.events)
      if ((key.flags & kUp) == 0) ++presses;
    EXPECT_EQ(presses, c.pressesSent) << c.name;
    EXPECT_TRUE(local.fake.injector.KeysDown().empty()) << c.name;
    EXPECT_FALSE(local.fake.keyStates.ScrollLockOn()) << c.name;
  }
}

TEST_F(PlayerTest, EmptySlotAndBadTriggerOnlySwitchTheLightOff) {
  rig.fake.keyStates.table[145] = 1;
  Play("");
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockOn());

  rig.fake.keyStates.table[145] = 1;
  EXPECT_THROW(rig.form.PlayKeys(124), std::out_of_range);
  EXPECT_THROW(rig.form.PlayKeys(111), std::out_of_range);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockOn());
}

TEST_F(PlayerTest, StrayCharactersAreSkippedOneByOne) {
  Play("7x\x01" "A9q\x02" "A}");
  EXPECT_EQ(Sent(), Join({Twenty(65, 30, 0, 0), Twenty(65, 30, kUp, 0)}));
}

}  // namespace
}  // namespace brondel
