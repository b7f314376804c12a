#include "macro/dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/form_rig.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

// What each function key's slot plays, F1 to F12: one key pressed, let go
// by the player at the end.
constexpr const char* kSlotKeys[12] = {"+A", "+S", "+D", "+W", "+J", "+K",
                                       "+L", "+I", "+B", "+N", "+1", "+2"};

void FillSlots(FakeRig& rig) {
  for (int i = 0; i < 12; ++i) rig.Slot(112 + i) = MacroOf(kSlotKeys[i]);
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Load();
    FillSlots(rig);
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
    local.Slot(vk::F5) = MacroOf("+A -A");
    local.form.State().KeyWasDown[vk::F5] = row.latch;
    if (row.keyDown) local.fake.keyboard.Hold(scan::F5, 0, 5);
    if (row.shiftDown) local.fake.keyboard.Hold(scan::Shift, 0, 5);
    local.fake.keyboard.Down(scan::F5, 50);  // ends a recording
    local.Tick();
    const std::string label = "latch " + std::to_string(row.latch) + " key " +
                              std::to_string(row.keyDown) + " shift " +
                              std::to_string(row.shiftDown);
    const bool played = !local.fake.injector.events.empty();
    const bool recorded = local.fake.beeper.beeps == 3;
    EXPECT_EQ(played, row.action == kPlay) << label;
    EXPECT_EQ(recorded, row.action == kRecord) << label;
    EXPECT_EQ(local.Slot(vk::F5).empty(), row.action == kRecord) << label;
    EXPECT_EQ(local.form.State().CurrentKey, row.action == kNone ? vk::F2 : vk::F5)
        << label;
    EXPECT_EQ(local.form.State().KeyWasDown[vk::F5], row.latchAfter) << label;
  }
}

TEST_F(DispatcherTest, HeldKeyPlaysOncePerPress) {
  keyboard.Hold(scan::F5, 10, 100);
  keyboard.Hold(scan::F5, 200, 300);
  rig.RunUntil(400);
  EXPECT_EQ(SentKeys(rig.fake.injector), "+J -J +J -J");
}

TEST_F(DispatcherTest, EveryFunctionKeyPlaysItsOwnSlot) {
  // Each slot ends on a press; held for the minimum key time, it would
  // outlast the next function key's 5 ms tap.
  state.MinKeyTime = 0;
  for (int i = 0; i < 12; ++i)
    keyboard.Hold(kFunctionKeyScans[i], 10 + 20 * i, 15 + 20 * i);
  rig.RunUntil(300);
  EXPECT_EQ(SentKeys(rig.fake.injector),
            "+A -A +S -S +D -D +W -W +J -J +K -K +L -L +I -I +B -B +N -N +1 -1 +2 -2");
  EXPECT_EQ(state.CurrentKey, 123);
}

TEST_F(DispatcherTest, RightShiftPlaysAndDoesNotRecord) {
  keyboard.Hold(scan::RightShift, 10, 20);
  keyboard.Hold(scan::F5, 10, 20);
  rig.RunUntil(30);
  EXPECT_EQ(SentKeys(rig.fake.injector), "+J -J");
  EXPECT_EQ(rig.fake.beeper.beeps, 0);
}

TEST_F(DispatcherTest, TwoKeysInOneTickPlayLowerFirst) {
  keyboard.Hold(scan::F7, 10, 20);
  keyboard.Hold(scan::F3, 10, 20);
  rig.RunUntil(30);
  EXPECT_EQ(SentKeys(rig.fake.injector), "+D -D +L -L");
  EXPECT_EQ(state.CurrentKey, 118);
}

TEST_F(DispatcherTest, EndedFromOutsideStartsNothingMore) {
  // F3 and F7 in one tick; the program is ended during F3's playback: F7,
  // next in the same tick, does not play, nor does anything pressed later.
  rig.Slot(114) = MacroOf("+D |3000| -D");
  keyboard.Hold(scan::F7, 10, 20);
  keyboard.Hold(scan::F3, 10, 20);
  keyboard.AbortAt(500);
  keyboard.Hold(scan::Shift, 600, 700);
  keyboard.Hold(scan::F5, 600, 700);
  keyboard.Hold(scan::F6, 800, 810);
  rig.RunUntil(1000);
  EXPECT_EQ(Sent(rig.fake.injector), "|12| +D |488| -D");
  EXPECT_EQ(rig.fake.beeper.beeps, 0);
}

TEST_F(DispatcherTest, RecordingEndedFromOutsideIsKept) {
  // The slot holds what was recorded, whole, and the macros file gets it,
  // as after a recording ended by its function key.
  keyboard.Hold(scan::Shift, 10, 30);
  keyboard.Hold(scan::F5, 10, 40);
  keyboard.Hold(scan::A, 100, 150);
  keyboard.AbortAt(400);
  rig.RunUntil(500);
  EXPECT_TRUE(IsMacro(rig.Slot(vk::F5), "+A |50| -A"));
  const auto saved = rig.fake.userFiles.files.find(rig.form.MacrosPath());
  ASSERT_NE(saved, rig.fake.userFiles.files.end());
  EXPECT_NE(saved->second.find("F5: +A |50| -A"), std::string::npos) << saved->second;
}

TEST_F(DispatcherTest, ShiftWithAKeyRecordsItsSlot) {
  keyboard.Hold(scan::Shift, 10, 30);
  keyboard.Hold(scan::F5, 10, 40);
  keyboard.Hold(scan::A, 100, 150);
  keyboard.Hold(scan::F5, 300, 310);  // ends the recording
  keyboard.Hold(scan::F5, 400, 410);  // plays it
  rig.RunUntil(500);
  EXPECT_EQ(rig.fake.beeper.beeps, 3);
  EXPECT_TRUE(IsMacro(rig.Slot(vk::F5), "+A |50| -A"));
  EXPECT_EQ(SentKeys(rig.fake.injector), "+A -A")
      << "the ending press plays nothing; the next press plays once";
}

TEST_F(DispatcherTest, RecordingEndedByAnotherKey) {
  struct Case {
    int endingScan;
    int endingKey;
    double releasedAt;
    const char* played;
  };
  const Case cases[] = {
      // F7 comes after F5 in the tick: it plays in the same tick.
      {scan::F7, 118, 302, "+L -L"},
      // F3 came before: it plays on the next tick while still down...
      {scan::F3, 114, 400, "+D -D"},
      // ...and not at all when it is let go before that tick.
      {scan::F3, 114, 301.5, ""},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    FillSlots(local);
    local.fake.keyboard.Hold(scan::Shift, 10, 30);
    local.fake.keyboard.Hold(scan::F5, 10, 40);
    local.fake.keyboard.Hold(c.endingScan, 300, c.releasedAt);
    local.RunUntil(500);
    EXPECT_EQ(SentKeys(local.fake.injector), c.played) << c.endingKey;
    EXPECT_EQ(local.form.State().CurrentKey, *c.played == '\0' ? vk::F5 : c.endingKey);
  }
}

TEST_F(DispatcherTest, OwnKeyWithShiftStillDownRecordsAgain) {
  keyboard.Hold(scan::Shift, 10, 500);
  keyboard.Hold(scan::F5, 10, 40);
  keyboard.Hold(scan::A, 100, 150);
  keyboard.Hold(scan::F5, 300, 600);  // ends it, with Shift held: records anew
  keyboard.Down(scan::F3, 700);       // ends the second recording
  rig.RunUntil(701);
  EXPECT_EQ(rig.fake.beeper.beeps, 6);
  EXPECT_EQ(rig.Slot(vk::F5), "") << "the second recording emptied the slot";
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
  rig.fake.keyboard.Hold(scan::Shift, 0, 100);
  rig.fake.keyboard.Hold(scan::F5, 0, 100);
  rig.RunUntil(200);
  EXPECT_EQ(rig.fake.beeper.beeps, 0);
  EXPECT_TRUE(rig.fake.injector.events.empty());
  EXPECT_TRUE(rig.fake.view.timerEnabled);
  EXPECT_EQ(rig.fake.view.timerSwitches, 2 * 200);
}

// Loops through the timer: the press that ends a toggle, and the release
// that ends a repeat, start nothing more; the next press starts anew.
TEST_F(DispatcherTest, ALoopEndsAndTheKeyStartsItAgainOnlyOnANewPress) {
  struct Case {
    const char* name;
    PlayMode mode;
    std::function<void(FakeKeyboard&)> keys;
    int passes;  // in all, for the two loops
  };
  const Case cases[] = {
      {"repeat: held 300 ms, then again 150 ms", PlayMode::Repeat,
       [](FakeKeyboard& k) {
         k.Hold(scan::F5, 10, 310);
         k.Hold(scan::F5, 1000, 1150);
       },
       3 + 2},
      {"toggle: tapped to start, tapped to stop, twice", PlayMode::Toggle,
       [](FakeKeyboard& k) {
         k.Hold(scan::F5, 10, 40);
         k.Hold(scan::F5, 300, 330);  // during the third pass
         k.Hold(scan::F5, 1000, 1030);
         k.Hold(scan::F5, 1100, 1200);  // during the first pass
       },
       3 + 1},
      {"toggle: the stop press held on does not start it again", PlayMode::Toggle,
       [](FakeKeyboard& k) {
         k.Hold(scan::F5, 10, 40);
         k.Hold(scan::F5, 300, 2000);
       },
       3},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    local.form.State().MinKeyTime = 40;
    // Reads as fast as the real ones: a toggle looks at its key between
    // the injections of each event.
    local.fake.keyboard.readCostMicros = 10;
    local.Slot(vk::F5) = MacroOf("+A |400| -A");  // a pass every 140 ms
    local.form.State().Mode(vk::F5) = c.mode;
    c.keys(local.fake.keyboard);
    local.RunUntil(2500);
    std::string expected;
    for (int i = 0; i < c.passes; ++i) expected += i == 0 ? "+A -A" : " +A -A";
    EXPECT_EQ(SentKeys(local.fake.injector), expected) << c.name;
  }
}

// Random keys over slots of every mode: loops start and end as the keys
// say, right Shift among them; whatever the order, every loop ends and no
// played key stays down.
TEST(DispatcherLoopSessionTest, RandomKeysOverLoopsLeaveNoKeyDown) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    FakeRig rig;
    rig.Load();
    rig.fake.keyboard.readCostMicros = 50;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    for (int i = 0; i < 12; ++i) {
      const std::string key = kSlotKeys[i] + 1;  // "+S": S
      rig.Slot(112 + i) =
          MacroOf("+" + key + " |" + std::to_string(300 + next() % 200) + "| -" + key);
      rig.form.State().Modes[static_cast<std::size_t>(i)] = static_cast<PlayMode>(next() % 3);
    }
    FakeKeyboard& keyboard = rig.fake.keyboard;
    double at = 10;
    for (int i = 0; i < 300; ++i) {
      const std::uint32_t pick = next() % 16;
      const int code = pick < 12 ? kFunctionKeyScans[pick]
                       : pick < 14 ? scan::RightShift
                                   : scan::A;
      const double held = 1 + next() % 300;
      keyboard.Hold(code, at, at + held);
      at += 5 + next() % 200;
    }
    // Right Shift at the end ends any toggle still running.
    keyboard.Hold(scan::RightShift, at + 500, at + 600);
    rig.RunUntil(static_cast<std::uint64_t>(at) + 2000);
    const std::string label = "seed " + std::to_string(seed);
    EXPECT_TRUE(rig.fake.injector.KeysDown().empty()) << label;
    EXPECT_FALSE(rig.fake.injector.events.empty()) << label;
    EXPECT_EQ(rig.fake.view.texts["Label7"], "Default keys reading only...") << label;
  }
}

}  // namespace
}  // namespace brondel
