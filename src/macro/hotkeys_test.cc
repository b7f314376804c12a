// Hotkeys moved away from F1..F12, left Shift and right Shift: the slots
// keep their names, the keys that start and end things are the ones set;
// and the keys a playback presses never start or end anything themselves.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "input/key_tables.h"
#include "support/form_rig.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

constexpr int kScanPause = 197;
constexpr int kScanF17 = 104;
constexpr int kScanNumpad5 = 76;

const HotkeySet kF13Keys = {kPlayKeysF13, kScanLeftShift, kScanRightShift};

// A loaded window whose hotkeys are `hotkeys`, as settings.ini would set
// them, each slot F1..F12 holding a tap of its own key.
struct HotkeyRig {
  explicit HotkeyRig(const HotkeySet& hotkeys, const RecordedKeys& recorded = {}) {
    rig.Load();
    ToolState& state = rig.form.State();
    state.Hotkeys = hotkeys;
    state.WatchedKeys = WatchedKeysFor(
        recorded.empty() ? DefaultRecordedKeys(hotkeys) : recorded, hotkeys);
    constexpr const char* kSlotKeys[12] = {"+A", "+S", "+D", "+W", "+J", "+K",
                                           "+L", "+I", "+B", "+N", "+1", "+2"};
    for (int i = 0; i < 12; ++i) rig.Slot(vk::F1 + i) = MacroOf(kSlotKeys[i]);
  }
  FakeRig rig;
  FakeKeyboard& keyboard = rig.fake.keyboard;
};

TEST(HotkeysTest, MovedKeysPlayAndRecordTheSlotsByTheirOldNames) {
  struct Case {
    const char* what;
    HotkeySet hotkeys;
    std::function<void(FakeKeyboard&)> keys;
    const char* sent;  // what the slots played
    int beeps;         // 3: a recording began
  };
  const HotkeySet ctrl = {kPlayKeysF1, scan::LeftCtrl, kScanRightShift};
  const HotkeySet numpad = {kPlayKeysNumpad, kScanLeftShift, kScanRightShift};
  const Case cases[] = {
      {"F13..F24: F17 plays slot 5 (F5)", kF13Keys,
       [](FakeKeyboard& k) { k.Hold(kScanF17, 10, 20); }, "+J -J", 0},
      {"F13..F24: F5 does nothing", kF13Keys,
       [](FakeKeyboard& k) { k.Hold(scan::F5, 10, 20); }, "", 0},
      {"F13..F24: left Shift with F17 records slot 5", kF13Keys,
       [](FakeKeyboard& k) {
         k.Hold(scan::Shift, 10, 30);
         k.Hold(kScanF17, 10, 30);
         k.Hold(kScanF17, 100, 110);  // ends the recording
       },
       "", 3},
      {"F13..F24: left Shift with F5 records nothing", kF13Keys,
       [](FakeKeyboard& k) {
         k.Hold(scan::Shift, 10, 30);
         k.Hold(scan::F5, 10, 30);
       },
       "", 0},
      {"the keypad: Numpad5 plays slot 5", numpad,
       [](FakeKeyboard& k) { k.Hold(kScanNumpad5, 10, 20); }, "+J -J", 0},
      {"record modifier LeftCtrl: with F5 it records", ctrl,
       [](FakeKeyboard& k) {
         k.Hold(scan::LeftCtrl, 10, 30);
         k.Hold(scan::F5, 10, 30);
         k.Hold(scan::F5, 100, 110);
       },
       "", 3},
      {"record modifier LeftCtrl: left Shift with F5 plays it", ctrl,
       [](FakeKeyboard& k) {
         k.Hold(scan::Shift, 10, 30);
         k.Hold(scan::F5, 10, 30);
       },
       "+J -J", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HotkeyRig r(c.hotkeys);
    c.keys(r.keyboard);
    r.rig.RunUntil(300);
    EXPECT_EQ(SentKeys(r.rig.fake.injector), c.sent);
    EXPECT_EQ(r.rig.fake.beeper.beeps, c.beeps);
    // A recording empties slot 5, under its name F5, and nothing else.
    EXPECT_EQ(r.rig.Slot(vk::F5).empty(), c.beeps == 3);
    EXPECT_TRUE(IsMacro(r.rig.Slot(vk::F6), "+K"));
  }
}

// With F13..F24 playing, F1..F12 are keys like any other: RecordKeys=all
// records them, and only a play key ends the recording.
TEST(HotkeysTest, FreedFunctionKeysAreRecordedAndAPlayKeyEndsTheRecording) {
  HotkeyRig r(kF13Keys, AllStandardRecordedKeys(kF13Keys));
  r.keyboard.Hold(scan::Shift, 10, 30);
  r.keyboard.Hold(kScanF17, 10, 30);
  r.keyboard.Hold(scan::F5, 100, 120);
  r.keyboard.Hold(scan::Z, 150, 160);
  r.keyboard.Hold(scan::RightShift, 170, 180);  // the abort key: never recorded
  r.keyboard.Hold(kScanF17, 200, 210);          // its play key: ends it
  r.rig.RunUntil(300);
  EXPECT_TRUE(IsMacro(r.rig.Slot(vk::F5), "+F5 |20| -F5 |30| +Z |10| -Z"));
  EXPECT_EQ(SentKeys(r.rig.fake.injector), "");
}

TEST(HotkeysTest, TheAbortKeyEndsAPlaybackWhereverItIs) {
  struct Case {
    HotkeySet hotkeys;
    int held;          // held from 300 ms on
    const char* sent;  // slot 5: A held 1000 ms, then S tapped
  };
  const HotkeySet pause = {kPlayKeysF1, kScanLeftShift, kScanPause};
  const Case cases[] = {
      {kDefaultHotkeys, scan::RightShift, "+A -A"},
      {pause, kScanPause, "+A -A"},
      {pause, scan::RightShift, "+A -A +S -S"},  // no longer the abort key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    HotkeyRig r(c.hotkeys);
    r.rig.Slot(vk::F5) = MacroOf("+A |1300| -A +S |40| -S");
    r.keyboard.Hold(scan::F5, 10, 20);
    r.keyboard.Hold(c.held, 300, 400);
    r.rig.RunUntil(2000);
    EXPECT_EQ(SentKeys(r.rig.fake.injector), c.sent);
  }
}

// A slot may press a hotkey: one recorded under other hotkeys, or written in
// the macros file. The key goes to the game; Brondel, which sees it as it
// sees the user's keys, takes no action on it, during the playback or after
// it; and the user's own press of that key works again once it is up.
TEST(HotkeysTest, KeysAPlaybackPressesNeverTriggerBrondel) {
  struct Case {
    const char* what;
    HotkeySet hotkeys;
    PlayMode mode;      // of slot 6, its key tapped at 10 ms
    const char* slot6;  // what it plays
    std::int32_t minKeyTime;
    int userKey;        // the user's press of it at 1500 ms, then
    const char* sent;   // everything sent
  };
  const HotkeySet pause = {kPlayKeysF1, kScanLeftShift, kScanPause};
  const Case cases[] = {
      {"a play key, F5", kDefaultHotkeys, PlayMode::Once, "+F5 |100| -F5", 40, scan::F5,
       "+F5 -F5 +J -J"},
      {"a play key, F17, of F13..F24", kF13Keys, PlayMode::Once, "+F17 |100| -F17", 40,
       kScanF17, "+F17 -F17 +J -J"},
      {"a tap with no time to show", kDefaultHotkeys, PlayMode::Once, "+F5 -F5", 0, scan::F5,
       "+F5 -F5 +J -J"},
      {"the record modifier with a play key", kDefaultHotkeys, PlayMode::Once,
       "+LeftShift +F7 |100| -F7 -LeftShift", 40, scan::F7,
       "+LeftShift +F7 -F7 -LeftShift +L -L"},
      {"the abort key, right Shift", kDefaultHotkeys, PlayMode::Once,
       "+RightShift |300| -RightShift +A |40| -A", 40, scan::F5,
       "+RightShift -RightShift +A -A +J -J"},
      {"the abort key, moved to Pause", pause, PlayMode::Once,
       "+Pause |300| -Pause +A |40| -A", 40, scan::F5, "+Pause -Pause +A -A +J -J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HotkeyRig r(c.hotkeys);
    FakeRig& rig = r.rig;
    // As the real systems show them: a moment after they were sent.
    rig.fake.injector.echoTo = &rig.fake.keyboard;
    rig.fake.injector.echoLagMs = 3;
    rig.form.State().MinKeyTime = c.minKeyTime;
    rig.Slot(vk::F6) = MacroOf(c.slot6);
    rig.form.State().Mode(vk::F6) = c.mode;
    const int f6 = c.hotkeys.play[5];
    r.keyboard.Hold(f6, 10, 20);
    r.keyboard.Hold(c.userKey, 1500, 1510);
    rig.RunUntil(2000);
    EXPECT_EQ(SentKeys(rig.fake.injector), c.sent);
    EXPECT_EQ(rig.fake.beeper.beeps, 0) << "no recording";
    EXPECT_TRUE(IsMacro(rig.Slot(vk::F7), "+L")) << "slot 7 kept";
  }
}

// A loop looks for the abort key between the injections of each event (they
// take some milliseconds each under Wine): the abort key its own slot
// presses is not the user's there either, and the loop runs on until the
// user's tap of its key; the user's abort key, tapped while the slot has
// let go of its own, ends the next loop at once.
TEST(HotkeysTest, TheAbortKeyALoopPressesEndsNothing) {
  HotkeyRig r(kDefaultHotkeys);
  FakeRig& rig = r.rig;
  rig.fake.injector.echoTo = &rig.fake.keyboard;
  rig.fake.injector.echoLagMs = 3;
  rig.fake.injector.costMicros = 5000;
  rig.form.State().MinKeyTime = 0;
  // A pass of some 400 ms, four events of 100 ms of injections each: right
  // Shift pressed and let go, then A.
  rig.Slot(vk::F6) = MacroOf("+RightShift |300| -RightShift +A |300| -A |300|");
  rig.form.State().Mode(vk::F6) = PlayMode::Toggle;
  r.keyboard.Hold(scan::F6, 10, 20);
  r.keyboard.Hold(scan::F6, 1000, 1010);  // in the third pass
  r.keyboard.Hold(scan::F6, 3000, 3010);
  r.keyboard.Hold(scan::RightShift, 3250, 3280);  // among +A's injections
  r.keyboard.AbortAt(5000);  // should it be missed
  rig.RunUntil(6000);
  const std::string sent = SentKeys(rig.fake.injector);
  // The events without how their injections were spread and counted.
  const std::string events = std::regex_replace(sent, std::regex(R"(\(over \d+ ms\)|x\d+)"), "");
  const std::string pass = "+RightShift -RightShift +A -A ";
  EXPECT_EQ(events, pass + pass + pass + "+RightShift -RightShift +A -A") << sent;
  // Ended at the tap: A let go at once (twenty injections of 5 ms).
  EXPECT_LE(rig.fake.injector.events.back().atMs, 3250u + 10 + 100) << sent;
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty()) << sent;
}

// A toggle whose slot presses its own play key ends after that pass, as a
// press of the user's would end it (the system shows the two as one key: a
// tap while the slot holds it could not be told apart, and a loop stopped
// by one tap must not run on unseen). The user's own next press starts the
// loop again.
TEST(HotkeysTest, AToggleWhoseSlotPressesItsKeyEndsAsAPressWould) {
  HotkeyRig r(kF13Keys);
  FakeRig& rig = r.rig;
  rig.fake.injector.echoTo = &rig.fake.keyboard;
  rig.fake.injector.echoLagMs = 3;
  // A pass of 500 ms at the slider's 300: F18 held 100 ms, then up.
  rig.Slot(vk::F6) = MacroOf("+F18 |400| -F18 |700|");
  rig.form.State().Mode(vk::F6) = PlayMode::Toggle;
  // F18 starts the loop. The first pass presses F18 while the user still
  // holds it; the second presses it again, and ends the loop.
  r.keyboard.Hold(105, 10, 20);
  rig.RunUntil(1500);
  EXPECT_EQ(rig.form.State().PlaybacksEnded, 1u) << Sent(rig.fake.injector);
  const auto presses = [&] {
    const std::string sent = SentKeys(rig.fake.injector);
    std::size_t count = 0;
    for (std::size_t at = sent.find("+F18"); at != std::string::npos;
         at = sent.find("+F18", at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(presses(), 2u) << Sent(rig.fake.injector);
  r.keyboard.Hold(105, 1600, 1610);  // the user's: a loop again
  rig.RunUntil(2800);
  EXPECT_EQ(rig.form.State().PlaybacksEnded, 2u) << Sent(rig.fake.injector);
  EXPECT_EQ(presses(), 4u) << Sent(rig.fake.injector);
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
}

}  // namespace
}  // namespace brondel
