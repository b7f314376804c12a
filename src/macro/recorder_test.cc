#include "macro/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "input/key_tables.h"
#include "macro/key_wait.h"
#include "support/form_rig.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

// Records into F5's slot from virtual time 0. The keyboard is read once per
// virtual millisecond, so the pass that reads at t ends at tick t + 1.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Load();
    rig.form.State().CurrentKey = vk::F5;
    // The request: Shift+F5, still held when the recording starts.
    keyboard.Hold(scan::Shift, 0, 30);
    keyboard.Hold(scan::F5, 0, 40);
  }
  void Record() { rig.form.RecordKeys(); }
  std::string& Slot() { return rig.Slot(vk::F5); }
  std::uint64_t EndedAt() const { return rig.fake.clock.ElapsedMs(); }

  FakeRig rig;
  FakeKeyboard& keyboard = rig.fake.keyboard;
};

TEST_F(RecorderTest, OneKeyPressedAndReleased) {
  keyboard.Hold(scan::A, 100, 220);
  keyboard.Down(scan::F5, 300);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A |120| -A"));
  EXPECT_EQ(EndedAt(), 301u) << "ends at the head of the pass after F5";
}

TEST_F(RecorderTest, EndedFromOutsideKeepsEveryWholeEvent) {
  // Ended by a signal while S is held, long before the idle limit: the
  // recording ends there with what it has, and the light goes off.
  rig.fake.keyStates.table[145] = 0;
  keyboard.Hold(scan::A, 100, 220);
  keyboard.Down(scan::S, 300);
  keyboard.AbortAt(2000);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A |120| -A |80| +S")) << ReadableMacro(Slot());
  EXPECT_EQ(EndedAt(), 2000u) << "ends at the request, not at the idle limit";
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
  EXPECT_EQ(rig.form.State().RecordingsEnded, 1u);
}

TEST_F(RecorderTest, EndedByASwitchAwayFromTheSessionKeepsEveryWholeEvent) {
  // The user's session is switched away while S is held: the recording
  // ends there with what it has, nothing of the other session's keys (every
  // key reads as up from then on) goes in, and the light goes off. S, let
  // go unseen, is no longer taken as held: the next recording does not
  // begin with its release.
  rig.fake.keyStates.table[145] = 0;
  keyboard.Hold(scan::A, 100, 220);
  keyboard.Down(scan::S, 300);
  keyboard.Hold(scan::D, 2500, 2600);
  keyboard.AwayAt(2000);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A |120| -A |80| +S")) << ReadableMacro(Slot());
  EXPECT_EQ(EndedAt(), 2000u) << "ends at the switch, not at the idle limit";
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
  EXPECT_EQ(rig.form.State().RecordingsEnded, 1u);
  EXPECT_EQ(rig.form.State().KeyWasDown.at(ToolState::RecorderLatch(scan::S)), 0);
}

TEST_F(RecorderTest, EventsOfOnePassFollowTheListOrder) {
  // Right goes down before Up, but Up stands first in the watched list.
  keyboard.Down(scan::Right, 99.5);
  keyboard.Down(scan::Up, 100);
  keyboard.Up(scan::Up, 140);
  keyboard.Up(scan::Right, 140);
  keyboard.Down(scan::F5, 200);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+Up +Right |40| -Up -Right"));
}

TEST_F(RecorderTest, DelayFieldsOfOneTickAndMore) {
  keyboard.Hold(scan::Enter, 100, 101);
  keyboard.Hold(scan::One, 176, 5000);  // a digit key right after a delay field
  keyboard.Down(scan::F5, 5100);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+Enter |1| -Enter |75| +1 |4824| -1"));
}

TEST_F(RecorderTest, PassesWithinOneTickGiveADelayOfZero) {
  keyboard.readCostMicros = 250;
  keyboard.Hold(scan::A, 100, 100.5);
  keyboard.Down(scan::F5, 200);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A |0| -A"));
}

// The keys a recording holds follow RecordKeys; the hotkeys and the held
// request are never written, whatever it says.
TEST(RecorderKeysTest, WhatIsRecordedFollowsTheSetting) {
  struct Case {
    const char* recordKeys;
    const char* slot;
  };
  const Case cases[] = {
      {"default", "+A |10| -A"},  // Z, X and Space are not among its keys
      {"all", "+Z |10| -Z |10| +X |10| -X |10| +Space |10| -Space |10| +A |10| -A"},
      {"Space Z", "+Z |10| -Z |30| +Space |10| -Space"},
  };
  for (const Case& c : cases) {
    FakeRig r;
    r.Load();
    r.form.State().WatchedKeys = WatchedKeysFor(ParseRecordKeys(c.recordKeys).keys);
    r.form.State().CurrentKey = vk::F5;
    FakeKeyboard& keys = r.fake.keyboard;
    keys.Hold(scan::Shift, 0, 30);
    keys.Hold(scan::F5, 0, 40);
    keys.Hold(scan::Z, 50, 60);
    keys.Hold(scan::X, 70, 80);
    keys.Hold(scan::Space, 90, 100);
    keys.Hold(scan::A, 110, 120);
    keys.Hold(scan::RightShift, 130, 140);
    keys.Hold(scan::Shift, 150, 155);  // left Shift again: never recorded
    keys.Down(scan::F5, 200);
    r.form.RecordKeys();
    EXPECT_TRUE(IsMacro(r.Slot(vk::F5), c.slot)) << c.recordKeys;
    EXPECT_EQ(r.fake.clock.ElapsedMs(), 201u) << c.recordKeys;
  }
}

// Every key of a 105-key keyboard and F13..F24 records under its own code:
// the keypad, whose scan codes lie between F10's and F11's, does not end
// the recording; the Windows keys lie above 211; F24's scan code is where
// F7's latch is kept.
TEST_F(RecorderTest, EveryKeyRecordsUnderItsOwnCode) {
  RecordedKeys keys = AllStandardRecordedKeys();
  for (const ChartKey& key : ChartKeys())
    if (!key.standard) keys.push_back(static_cast<std::int16_t>(key.scan));
  rig.form.State().WatchedKeys = WatchedKeysFor(keys);
  std::string want;
  double at = 100;
  for (const ChartKey& key : ChartKeys()) {
    if (key.scan == scan::Shift || key.scan == scan::RightShift ||
        std::find(std::begin(kFunctionKeyScans), std::end(kFunctionKeyScans), key.scan) !=
            std::end(kFunctionKeyScans))
      continue;
    keyboard.Hold(key.scan, at, at + 5);
    want += std::string(want.empty() ? "+" : " |5| +") + std::string(key.name) + " |5| -" +
            std::string(key.name);
    at += 10;
  }
  // F24's scan code, 118, is where the dispatcher keeps F7's latch: F7
  // held as the recording began writes no release of F24.
  rig.form.State().KeyWasDown[vk::F7] = -1;
  keyboard.Down(scan::F5, at + 40);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), want));
}

TEST_F(RecorderTest, NothingTouchedRunsUntilAFunctionKeyHoweverLong) {
  keyboard.Down(scan::F5, 120000);
  Record();
  EXPECT_EQ(Slot(), "");
  EXPECT_EQ(EndedAt(), 120001u) << "the idle limit needs a first event";
}

TEST_F(RecorderTest, AnyFunctionKeyEndsWithoutBeingWrittenOrLatched) {
  keyboard.Hold(scan::A, 100, 110);
  keyboard.Down(scan::F6, 200);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A |10| -A"));
  EXPECT_EQ(rig.form.State().KeyWasDown[scan::F6], 0);
}

TEST_F(RecorderTest, KeysPressedWithTheEndingFunctionKeyAreStillWritten) {
  // A stands before F5 in the list, Up after it.
  keyboard.Down(scan::A, 300);
  keyboard.Down(scan::F5, 300);
  keyboard.Down(scan::Up, 300);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A +Up"));
  EXPECT_EQ(EndedAt(), 301u);
}

TEST_F(RecorderTest, FunctionKeyAlreadyDownEndsAtTheSecondPassHead) {
  keyboard.Hold(scan::F6, 0, 500);
  Record();
  EXPECT_EQ(EndedAt(), 1u);
  EXPECT_EQ(keyboard.reads, 1u);
}

TEST_F(RecorderTest, SlotLengthLimit) {
  struct Case {
    std::vector<int> firstPass;  // pressed together in the first pass
    std::vector<int> toggled;    // then toggled together every tick
    std::size_t finalLength;
  };
  const Case cases[] = {
      // 4 + 7n reaches exactly 10000, which goes on for one more pass.
      {{scan::A, scan::S}, {scan::A, scan::S}, 10007},
      // 6 + 5n reaches 10001, which ends the recording at once.
      {{scan::A, scan::S, scan::D}, {scan::W}, 10001},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    local.form.State().CurrentKey = vk::F5;
    for (int key : c.firstPass) local.fake.keyboard.Down(key, 100);
    for (int tick = 1; tick < 3000; ++tick) {
      for (int key : c.toggled) {
        const bool wasFirst = std::find(c.firstPass.begin(), c.firstPass.end(),
                                        key) != c.firstPass.end();
        const bool down = (tick % 2 == 0) == wasFirst;
        local.fake.keyboard.Down(key, 100 + tick, down ? 0x80 : 0);
      }
    }
    local.form.RecordKeys();
    EXPECT_EQ(local.Slot(vk::F5).size(), c.finalLength);
  }
}

TEST_F(RecorderTest, IdleLimitCountsFromTheLastPassWithText) {
  struct Case {
    double nextKeyAt;
    const char* slot;
    std::uint64_t endedAt;
  };
  // A's release is written by the pass at 200, which ends at tick 201.
  const Case cases[] = {
      // At 50200 the wait so far is exactly 50000 ticks: still recording.
      {50201, "+A |100| -A |50001| +S", 50203},
      // One tick later the wait was 50001 at the end of an empty pass.
      {50202, "+A |100| -A", 50202},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    local.form.State().CurrentKey = vk::F5;
    local.fake.keyboard.Hold(scan::A, 100, 200);
    local.fake.keyboard.Down(scan::S, c.nextKeyAt);
    local.fake.keyboard.Down(scan::F5, c.nextKeyAt + 1);
    local.form.RecordKeys();
    EXPECT_TRUE(IsMacro(local.Slot(vk::F5), c.slot)) << c.nextKeyAt;
    EXPECT_EQ(local.fake.clock.ElapsedMs(), c.endedAt) << c.nextKeyAt;
  }
}

TEST_F(RecorderTest, LatchesOutliveARecording) {
  ToolState& state = rig.form.State();
  keyboard.Hold(scan::A, 100, 5000);   // held past the end of the first recording
  keyboard.Hold(scan::S, 100, 10000);  // held past the start of the second one
  keyboard.Hold(scan::F5, 300, 400);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A +S"));
  EXPECT_EQ(state.KeyWasDown[scan::A], -1);
  EXPECT_EQ(state.KeyWasDown[scan::F5], 0) << "the ending key gets no latch";

  // The second recording, into F6's slot, starts with A up and S held.
  rig.fake.clock.micros = 6000 * 1000;
  state.CurrentKey = 117;
  keyboard.Down(scan::F5, 20000);
  rig.form.RecordKeys();
  EXPECT_TRUE(IsMacro(rig.Slot(117), "-A |4000| -S"))
      << "A's release comes first; S makes no press, only its release";
  EXPECT_TRUE(IsMacro(Slot(), "+A +S")) << "other slots stay as they were";
}

TEST_F(RecorderTest, AKeyHeldPastTheIdleLimitKeepsItsLatch) {
  keyboard.Hold(scan::A, 100, 80000);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A"));
  EXPECT_EQ(EndedAt(), 50102u);
  EXPECT_EQ(rig.form.State().KeyWasDown[scan::A], -1);
}

TEST(RecorderTriggerTest, TriggerKeyEndsOnlyWhenPressedAgain) {
  FakeRig rig;
  rig.Load();
  rig.form.State().CurrentKey = 114;  // F3, with Shift+F3 held at the start
  rig.fake.keyboard.Hold(scan::Shift, 0, 30);
  rig.fake.keyboard.Hold(scan::F3, 0, 50);
  rig.fake.keyboard.Hold(scan::A, 100, 150);
  rig.fake.keyboard.Down(scan::F3, 400);
  rig.form.RecordKeys();
  EXPECT_TRUE(IsMacro(rig.Slot(114), "+A |50| -A"));
  EXPECT_EQ(rig.fake.clock.ElapsedMs(), 401u);
}

TEST_F(RecorderTest, ScrollLockIsOnOnlyWhileRecording) {
  rig.fake.keyStates.table[145] = 0;
  bool onDuringRecording = false;
  keyboard.readFails = [&](std::uint64_t) {
    onDuringRecording = rig.fake.keyStates.ScrollLockEntryOn();
    return false;
  };
  keyboard.Down(scan::F5, 100);
  Record();
  EXPECT_TRUE(onDuringRecording);
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
  const std::vector<std::string> expected{"keystate-get", "keystate-set scroll=1",
                                          "keystate-get", "keystate-set scroll=0"};
  EXPECT_EQ(rig.fake.system.journal, expected);
}

TEST_F(RecorderTest, FailingLightDoesNotStopTheRecording) {
  rig.fake.system.alwaysFail = {"keystate-get", "keystate-set scroll=1"};
  keyboard.Hold(scan::A, 100, 110);
  keyboard.Down(scan::F5, 200);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A |10| -A"));
}

TEST_F(RecorderTest, ReadsFailingForASecondEndTheRecording) {
  struct Case {
    const char* name;
    std::function<bool(std::uint64_t)> fails;
    std::uint64_t endedAt;
  };
  const Case cases[] = {
      // Every read fails: one second after the first failure, it ends.
      {"all", [](std::uint64_t) { return true; }, 1001},
      // Every other read fails: no run of failures lasts, F5 ends it.
      {"alternate", [](std::uint64_t n) { return n % 2 == 0; }, 3001},
      // A device that comes back after 999 ticks of failures.
      {"recovers", [](std::uint64_t n) { return n <= 999; }, 3001},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    local.form.State().CurrentKey = vk::F5;
    local.fake.keyboard.readFails = c.fails;
    local.fake.keyboard.Hold(scan::A, 2000, 2500);
    local.fake.keyboard.Down(scan::F5, 3000);
    local.form.RecordKeys();
    EXPECT_EQ(local.fake.clock.ElapsedMs(), c.endedAt) << c.name;
    EXPECT_FALSE(local.fake.keyStates.ScrollLockEntryOn()) << c.name;
  }
}

TEST_F(RecorderTest, DelaysAcrossTheCounterWrap) {
  // The pass that writes A's press ends exactly at tick 0 after the wrap.
  rig.fake.clock.base = 0xFFFFFFFFu - 100;
  keyboard.Hold(scan::A, 100, 220);
  keyboard.Hold(scan::S, 50000, 50001);
  keyboard.Down(scan::F5, 60000);
  Record();
  EXPECT_TRUE(IsMacro(Slot(), "+A |120| -A |49780| +S |1| -S"));
}

// What a recording leaves behind, for comparing a loop that waits with one
// that polls without pause.
struct Recorded {
  std::string slot;
  std::uint64_t endMicros;
  std::uint64_t reads;
  std::array<std::int16_t, 257> latches;
  bool operator==(const Recorded&) const = default;
};

std::string Printable(const std::string& slot) {
  if (slot.size() > 60) return std::to_string(slot.size()) + " characters";
  // Appended piece by piece: GCC 12 warns (-Wrestrict) at "<" + string.
  std::string text = "\"";
  text += ReadableMacro(slot);
  text += '"';
  return text;
}

Recorded RecordTimeline(const std::function<void(FakePlatform&)>& script,
                        bool polling, std::uint64_t* realReads = nullptr) {
  FakeRig rig;
  rig.Load();
  rig.form.State().CurrentKey = vk::F5;
  rig.fake.keyboard.polling = polling;
  rig.fake.keyboard.Hold(scan::Shift, 0, 30);
  rig.fake.keyboard.Hold(scan::F5, 0, 40);
  script(rig.fake);
  rig.form.RecordKeys();
  const FakeKeyboard& keyboard = rig.fake.keyboard;
  if (realReads != nullptr) *realReads = keyboard.reads - keyboard.skippedReads;
  return {rig.Slot(vk::F5), rig.fake.clock.micros, keyboard.reads,
          rig.form.State().KeyWasDown};
}

TEST(RecorderWaitTest, WaitingRecordsWhatPollingWithoutPauseRecords) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> script;
    bool skips = true;  // false: no read can be skipped
  };
  const auto toggleEveryTick = [](FakePlatform& f) {
    for (int tick = 0; tick < 3000; ++tick)
      f.keyboard.Down(scan::A, 100 + tick, tick % 2 == 0 ? 0x80 : 0);
  };
  const Case cases[] = {
      {"a tap and the ending key",
       [](FakePlatform& f) {
         f.keyboard.Hold(scan::A, 100, 220);
         f.keyboard.Down(scan::F5, 300);
       }},
      {"idle: exactly 50000 ticks after the last text, still recording",
       [](FakePlatform& f) {
         f.keyboard.Hold(scan::A, 100, 200);
         f.keyboard.Down(scan::S, 50201);
         f.keyboard.Down(scan::F5, 50202);
       }},
      {"idle: 50001 ticks, the empty pass ends it",
       [](FakePlatform& f) {
         f.keyboard.Hold(scan::A, 100, 200);
         f.keyboard.Down(scan::S, 50202);
         f.keyboard.Down(scan::F5, 50203);
       }},
      {"idle limit with a key held throughout",
       [](FakePlatform& f) { f.keyboard.Hold(scan::A, 100, 80000); }},
      {"idle across the counter wrap",
       [](FakePlatform& f) {
         f.clock.base = 0xFFFFFFFFu - 30000;
         f.keyboard.Hold(scan::A, 100, 200);
       }},
      {"delays across the counter wrap",
       [](FakePlatform& f) {
         f.clock.base = 0xFFFFFFFFu - 100;
         f.keyboard.Hold(scan::A, 100, 220);
         f.keyboard.Hold(scan::S, 50000, 50001);
         f.keyboard.Down(scan::F5, 60000);
       }},
      {"length limit: a key toggled every tick",
       [&](FakePlatform& f) { toggleEveryTick(f); }},
      {"every read fails: the failed-read limit ends it",
       [](FakePlatform& f) {
         f.keyboard.readFails = [](std::uint64_t) { return true; };
         f.keyboard.Down(scan::F5, 3000);
       }},
      {"every other read fails",
       [](FakePlatform& f) {
         f.keyboard.readFails = [](std::uint64_t n) { return n % 2 == 0; };
         f.keyboard.Hold(scan::A, 2000, 2500);
         f.keyboard.Down(scan::F5, 3000);
       },
       false},
      {"the device comes back after 999 failed reads",
       [](FakePlatform& f) {
         f.keyboard.readFails = [](std::uint64_t n) { return n <= 999; };
         f.keyboard.Hold(scan::A, 2000, 2500);
         f.keyboard.Down(scan::F5, 3000);
       }},
      {"reads fail for 0.6 s while a key goes down, then recover",
       [](FakePlatform& f) {
         f.keyboard.readFails = [&f](std::uint64_t) {
           return f.clock.micros >= 1'000'000 && f.clock.micros < 1'600'000;
         };
         f.keyboard.Hold(scan::A, 100, 200);
         f.keyboard.Hold(scan::D, 1200, 1900);
         f.keyboard.Down(scan::F5, 3000);
       }},
      {"reads fail for good after the first event",
       [](FakePlatform& f) {
         f.keyboard.readFails = [&f](std::uint64_t) {
           return f.clock.micros >= 1'000'000;
         };
         f.keyboard.Hold(scan::A, 100, 200);
       }},
      {"reads of a quarter tick and changes between them",
       [](FakePlatform& f) {
         f.keyboard.readCostMicros = 250;
         f.keyboard.Hold(scan::A, 100.1, 100.6);
         f.keyboard.Hold(scan::Up, 333.3, 7777.7);
         f.keyboard.Down(scan::F5, 9000.9);
       }},
      {"reads of two ticks",
       [](FakePlatform& f) {
         f.keyboard.readCostMicros = 2000;
         f.keyboard.Hold(scan::A, 101, 150);
         f.keyboard.Down(scan::F5, 50300);
       }},
      {"the window is uncovered twice meanwhile",
       [](FakePlatform& f) {
         f.keyboard.Uncover(50);
         f.keyboard.Hold(scan::A, 100, 220);
         f.keyboard.Uncover(250.5);
         f.keyboard.Down(scan::F5, 300);
       }},
  };
  for (const Case& c : cases) {
    std::uint64_t pollingReads = 0, waitingReads = 0;
    const Recorded polling = RecordTimeline(c.script, true, &pollingReads);
    const Recorded waiting = RecordTimeline(c.script, false, &waitingReads);
    EXPECT_EQ(waiting, polling) << c.name << "\n  waiting: " << Printable(waiting.slot)
                                << ", ended at " << waiting.endMicros << " us after "
                                << waiting.reads << " reads\n  polling: "
                                << Printable(polling.slot) << ", ended at "
                                << polling.endMicros << " us after " << polling.reads
                                << " reads";
    if (c.skips) {
      EXPECT_LT(waitingReads, pollingReads) << c.name << ": the waits skip reads";
    }
  }
}

TEST(RecorderWaitTest, AnIdleRecordingSleepsUntilAKeyMoves) {
  FakeRig rig;
  rig.Load();
  rig.form.State().CurrentKey = vk::F5;
  FakeKeyboard& keyboard = rig.fake.keyboard;
  keyboard.Hold(scan::Shift, 0, 30);
  keyboard.Hold(scan::F5, 0, 40);
  keyboard.Hold(scan::A, 20000, 20100);
  keyboard.Down(scan::F5, 60000);  // 39.9 s after the last event: no idle end
  rig.form.RecordKeys();
  EXPECT_TRUE(IsMacro(rig.Slot(vk::F5), "+A |100| -A"));
  // Nothing bounds a wait but its longest sleep (four a second, so that the
  // window answers the system meanwhile) and the request's keys.
  EXPECT_LE(keyboard.reads - keyboard.skippedReads, 60000u / kLongestSleepTicks + 40u + 10u)
      << "reads in 60 s of an idle recording";
}

TEST(RecorderWaitTest, TheWindowAnswersTheSystemThroughoutALongWait) {
  // A recording idle for 20 s and a playback waiting 20 s: the window
  // answers the system's are-you-alive questions all along, never more
  // than a longest sleep apart (Windows calls a window hung after 5 s, a
  // window manager offers to kill one that does not answer its ping).
  FakeRig rig;
  rig.Load();
  rig.form.State().CurrentKey = vk::F5;
  FakeKeyboard& keyboard = rig.fake.keyboard;
  keyboard.Hold(scan::Shift, 0, 30);
  keyboard.Hold(scan::F5, 0, 40);
  keyboard.Down(scan::F5, 20000);
  rig.form.RecordKeys();
  rig.Slot(117) = MacroOf("+A |20300| -A");
  rig.form.PlayKeys(117);
  const FakeView& view = rig.fake.view;
  ASSERT_GT(view.answers, 0u);
  EXPECT_LE(view.firstAnswerMs, kLongestSleepTicks);
  EXPECT_LE(view.longestAnswerGapMs, kLongestSleepTicks + 1u);
  EXPECT_GE(view.lastAnswerMs + kLongestSleepTicks + 1u, rig.fake.clock.ElapsedMs());
}

TEST(RecorderWaitTest, UncoveredWindowIsDrawnDuringTheRecording) {
  FakeRig rig;
  rig.Load();
  rig.form.State().CurrentKey = vk::F5;
  rig.fake.keyboard.Hold(scan::Shift, 0, 30);
  rig.fake.keyboard.Hold(scan::F5, 0, 40);
  rig.fake.keyboard.Uncover(1000);
  rig.fake.keyboard.Hold(scan::A, 2000, 2100);
  rig.fake.keyboard.Uncover(5000);
  rig.fake.keyboard.Down(scan::F5, 9000);
  rig.form.RecordKeys();
  EXPECT_EQ(rig.fake.view.paints, 2);
  EXPECT_TRUE(IsMacro(rig.Slot(vk::F5), "+A |100| -A"));
  EXPECT_EQ(rig.fake.clock.ElapsedMs(), 9001u);
}

}  // namespace
}  // namespace brondel
