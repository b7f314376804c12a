#include "macro/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form_rig.h"

namespace brondel {
namespace {

constexpr int kA = 30, kS = 31, kShift = 42, kRightShift = 54, kF3 = 61,
              kF5 = 63, kF7 = 65;

// Virtual keys of the presses sent, one entry per event (of 20 injections).
std::vector<int> PressedKeys(const FakeInjector& injector) {
  std::vector<int> keys;
  for (std::size_t i = 0; i < injector.events.size(); i += 20)
    if ((injector.events[i].flags & kKeyEventKeyUp) == 0)
      keys.push_back(injector.events[i].virtualKey);
  return keys;
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Load();
    for (int fkey = 112; fkey <= 123; ++fkey)
      rig.Slot(fkey) = std::string("\x01") + static_cast<char>(fkey - 112 + 'A');
  }
  FakeRig rig;
  FakeKeyboard& keyboard = rig.fake.keyboard;
  ToolState& state = rig.form.State();
};

TEST_F(DispatcherTest, LatchTable) {
  enum Action { kNone, kPlay, kRecord };
  struct Row {
    std::int16_t latch;
    bool keyDown;
    bool shiftDown;
    Action action;
    std::int16_t latchAfter;
  };
  const Row rows[] = {
      {0, false, false, kNone, 0},   {0, false, true, kNone, 0},
      {-1, false, false, kNone, 0},  {-1, false, true, kNone, 0},
      {0, true, false, kPlay, -1},   {-1, true, false, kNone, -1},
      {0, true, true, kRecord, -1},  {-1, true, true, kRecord, -1},
  };
  for (const Row& row : rows) {
    FakeRig local;
    local.Load();
    local.Slot(116) = "\x01" "A\x02" "A";
    local.form.State().KeyWasDown[116] = row.latch;
    if (row.keyDown) local.fake.keyboard.Hold(kF5, 0, 5);
    if (row.shiftDown) local.fake.keyboard.Hold(kShift, 0, 5);
    local.fake.keyboard.Down(kF5, 50);  // ends a recording
    local.Tick();
    const std::string label = "latch " + std::to_string(row.latch) + " key " +
                              std::to_string(row.keyDown) + " shift " +
                              std::to_string(row.shiftDown);
    const bool played = !local.fake.injector.events.empty();
    const bool recorded = local.fake.beeper.beeps == 3;
    EXPECT_EQ(played, row.action == kPlay) << label;
    EXPECT_EQ(recorded, row.action == kRecord) << label;
    EXPECT_EQ(local.Slot(116).empty(), row.action == kRecord) << label;
    EXPECT_EQ(local.form.State().CurrentKey, row.action == kNone ? 113 : 116)
        << label;
    EXPECT_EQ(local.form.State().KeyWasDown[116], row.latchAfter) << label;
  }
}

TEST_F(DispatcherTest, HeldKeyPlaysOncePerPress) {
  keyboard.Hold(kF5, 10, 100);
  keyboard.Hold(kF5, 200, 300);
  rig.RunUntil(400);
  EXPECT_EQ(PressedKeys(rig.fake.injector), (std::vector<int>{'E', 'E'}));
}

TEST_F(DispatcherTest, EveryFunctionKeyPlaysItsOwnSlot) {
  const int scans[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88};
  // Each slot ends on a press; held for the minimum key time, it would
  // outlast the next function key's 5 ms tap.
  state.MinKeyTime = 0;
  for (int i = 0; i < 12; ++i) keyboard.Hold(scans[i], 10 + 20 * i, 15 + 20 * i);
  rig.RunUntil(300);
  EXPECT_EQ(PressedKeys(rig.fake.injector),
            (std::vector<int>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                              'K', 'L'}));
  EXPECT_EQ(state.CurrentKey, 123);
}

TEST_F(DispatcherTest, RightShiftPlaysAndDoesNotRecord) {
  keyboard.Hold(kRightShift, 10, 20);
  keyboard.Hold(kF5, 10, 20);
  rig.RunUntil(30);
  EXPECT_EQ(PressedKeys(rig.fake.injector), std::vector<int>{'E'});
  EXPECT_EQ(rig.fake.beeper.beeps, 0);
}

TEST_F(DispatcherTest, TwoKeysInOneTickPlayLowerFirst) {
  keyboard.Hold(kF7, 10, 20);
  keyboard.Hold(kF3, 10, 20);
  rig.RunUntil(30);
  EXPECT_EQ(PressedKeys(rig.fake.injector), (std::vector<int>{'C', 'G'}));
  EXPECT_EQ(state.CurrentKey, 118);
}

TEST_F(DispatcherTest, ShiftWithAKeyRecordsItsSlot) {
  keyboard.Hold(kShift, 10, 30);
  keyboard.Hold(kF5, 10, 40);
  keyboard.Hold(kA, 100, 150);
  keyboard.Hold(kF5, 300, 310);  // ends the recording
  keyboard.Hold(kF5, 400, 410);  // plays it
  rig.RunUntil(500);
  EXPECT_EQ(rig.fake.beeper.beeps, 3);
  EXPECT_EQ(rig.Slot(116), "\x01" "A|50|\x02" "A");
  EXPECT_EQ(PressedKeys(rig.fake.injector), std::vector<int>{'A'})
      << "the ending press plays nothing; the next press plays once";
}

TEST_F(DispatcherTest, RecordingEndedByAnotherKey) {
  struct Case {
    int endingScan;
    int endingKey;
    double releasedAt;
    std::vector<int> played;
  };
  const Case cases[] = {
      // F7 comes after F5 in the tick: it plays in the same tick.
      {kF7, 118, 302, {'G'}},
      // F3 came before: it plays on the next tick while still down...
      {kF3, 114, 400, {'C'}},
      // ...and not at all when it is let go before that tick.
      {kF3, 114, 301.5, {}},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    for (int fkey = 112; fkey <= 123; ++fkey)
      local.Slot(fkey) = std::string("\x01") + static_cast<char>(fkey - 112 + 'A');
    local.fake.keyboard.Hold(kShift, 10, 30);
    local.fake.keyboard.Hold(kF5, 10, 40);
    local.fake.keyboard.Hold(c.endingScan, 300, c.releasedAt);
    local.RunUntil(500);
    EXPECT_EQ(PressedKeys(local.fake.injector), c.played) << c.endingKey;
    EXPECT_EQ(local.form.State().CurrentKey, c.played.empty() ? 116 : c.endingKey);
  }
}

TEST_F(DispatcherTest, OwnKeyWithShiftStillDownRecordsAgain) {
  keyboard.Hold(kShift, 10, 500);
  keyboard.Hold(kF5, 10, 40);
  keyboard.Hold(kA, 100, 150);
  keyboard.Hold(kF5, 300, 600);  // ends it, with Shift held: records anew
  keyboard.Down(kF3, 700);       // ends the second recording
  rig.RunUntil(701);
  EXPECT_EQ(rig.fake.beeper.beeps, 6);
  EXPECT_EQ(rig.Slot(116), "") << "the second recording emptied the slot";
}

TEST_F(DispatcherTest, TimerIsOffDuringATickAndOnAfterIt) {
  bool offDuringTick = false;
  keyboard.readFails = [&](std::uint64_t) {
    offDuringTick = !rig.fake.view.timerEnabled;
    return false;
  };
  rig.Tick();
  EXPECT_TRUE(offDuringTick);
  EXPECT_TRUE(rig.fake.view.timerEnabled);
  EXPECT_EQ(rig.fake.system.journal,
            (std::vector<std::string>{"timer-off", "timer-on"}));
}

TEST(DispatcherNoKeyboardTest, TicksRunAndNothingHappens) {
  FakeRig rig;
  rig.fake.keyboard.openError = "no keyboard";
  rig.Load();
  rig.fake.keyboard.Hold(kShift, 0, 100);
  rig.fake.keyboard.Hold(kF5, 0, 100);
  rig.RunUntil(200);
  EXPECT_EQ(rig.fake.beeper.beeps, 0);
  EXPECT_TRUE(rig.fake.injector.events.empty());
  EXPECT_TRUE(rig.fake.view.timerEnabled);
  EXPECT_EQ(rig.fake.view.timerSwitches, 2 * 200);
}

}  // namespace
}  // namespace brondel
