#include "app/timer_rest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/form_rig.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

// A user's session on the simulated keyboard, and how long to run it.
struct Session {
  const char* name;
  std::function<void(FakeRig&)> script;
  std::uint64_t runMs;
  int f5Playbacks;  // playbacks of F5's slot expected
};

// The injected keys as "+A" and "-A", repeats folded, and the time of
// each.
struct Transitions {
  std::vector<std::string> keys;
  std::vector<std::uint64_t> atMs;
};
Transitions Describe(const FakeInjector& injector) {
  Transitions out;
  std::map<std::uint8_t, bool> down;
  for (const InjectedKey& key : injector.events) {
    const bool press = (key.flags & kKeyEventKeyUp) == 0;
    if (down[key.virtualKey] == press) continue;
    down[key.virtualKey] = press;
    std::string token = press ? "+" : "-";
    token += ReadableKey(key.virtualKey);
    out.keys.push_back(token);
    out.atMs.push_back(key.atMs);
  }
  return out;
}

// Playbacks of F5's slot, whose macros begin with a press of A: runs of
// presses of A apart from each other.
int PlaybackCount(const FakeInjector& injector) {
  int runs = 0;
  std::uint64_t last = 0;
  for (const InjectedKey& key : injector.events)
    if (key.virtualKey == 'A' && (key.flags & kKeyEventKeyUp) == 0) {
      if (runs == 0 || key.atMs > last + 5) ++runs;
      last = key.atMs;
    }
  return runs;
}

// Shift+F5 from `atMs`: the recording starts about 60 ms later.
void StartRecording(FakeKeyboard& keys, double atMs) {
  keys.Hold(scan::Shift, atMs, atMs + 120);
  keys.Hold(scan::F5, atMs + 60, atMs + 100);
}

const Session kSessions[] = {
    {"recording ended by the idle limit, then F5",
     [](FakeRig& rig) {
       FakeKeyboard& keys = rig.fake.keyboard;
       StartRecording(keys, 0);
       keys.Hold(scan::A, 300, 400);        // the idle limit ends it at ~50 400
       keys.Hold(scan::F5, 52'000, 52'080);  // plays
       keys.Hold(scan::F5, 53'000, 53'080);  // plays again
     },
     54'000, 2},
    {"recording ended by the length limit, then F5",
     [](FakeRig& rig) {
       FakeKeyboard& keys = rig.fake.keyboard;
       StartRecording(keys, 0);
       // Taps 4 ms apart: each transition writes a delay field and an
       // event, so the slot passes 10 000 characters within 6 s.
       for (int tap = 0; tap < 1500; ++tap)
         keys.Hold(scan::A, 300 + tap * 4.0, 302 + tap * 4.0);
       keys.Hold(scan::F5, 7'000, 7'080);
       keys.Hold(scan::F5, 8'000, 8'080);
     },
     9'000, 2},
    {"playback longer than the tap on F5, then F5",
     [](FakeRig& rig) {
       rig.Slot(vk::F5) = MacroOf("+A |600| -A");  // waits 300 ms
       FakeKeyboard& keys = rig.fake.keyboard;
       keys.Hold(scan::F5, 100, 150);
       keys.Hold(scan::F5, 1'000, 1'050);
     },
     2'000, 2},
    {"playback shorter than the tap on F5, then F5",
     [](FakeRig& rig) {
       rig.Slot(vk::F5) = MacroOf("+A -A");
       FakeKeyboard& keys = rig.fake.keyboard;
       keys.Hold(scan::F5, 100, 400);
       keys.Hold(scan::F5, 1'000, 1'300);
     },
     2'000, 2},
    {"recording ended by F6, whose playback outlasts its tap",
     [](FakeRig& rig) {
       rig.Slot(117) = MacroOf("+B |600| -B");
       FakeKeyboard& keys = rig.fake.keyboard;
       StartRecording(keys, 0);
       keys.Hold(scan::A, 300, 400);
       keys.Hold(scan::F6, 800, 830);  // ends the recording and plays F6
       keys.Hold(scan::F5, 2'000, 2'050);
       keys.Hold(scan::F6, 3'000, 3'030);
     },
     4'000, 1},
};

TEST(TimerRestTest, RestingChangesNothingTheUserSees) {
  for (const Session& session : kSessions) {
    SCOPED_TRACE(session.name);
    FakeRig busy, resting;
    resting.restWhileIdle = true;
    for (FakeRig* rig : {&busy, &resting}) {
      rig->Load();
      // Played as recorded: the sessions count runs of presses of A, which
      // the minimum key time would stretch past the end of the run.
      rig->form.State().MinKeyTime = 0;
      rig->fake.keyboard.readCostMicros = 50;
      // Taps as recorded: held for a minimum time, the 4 ms taps of the
      // length-limit session would play as a thousand separate runs.
      rig->form.State().MinKeyTime = 0;
      session.script(*rig);
      rig->RunUntil(session.runMs);
    }
    EXPECT_EQ(PlaybackCount(resting.fake.injector), session.f5Playbacks);
    EXPECT_EQ(PlaybackCount(busy.fake.injector), session.f5Playbacks);
    // The same keys at the same times, with or without the rests.
    // The same keys, each at the same time give or take the timer's
    // phase, with or without the rests.
    const Transitions withRests = Describe(resting.fake.injector);
    const Transitions without = Describe(busy.fake.injector);
    ASSERT_EQ(withRests.keys, without.keys);
    for (std::size_t i = 0; i < without.atMs.size(); ++i)
      EXPECT_NEAR(static_cast<double>(withRests.atMs[i]),
                  static_cast<double>(without.atMs[i]), 2)
          << without.keys[i] << " #" << i;
    EXPECT_EQ(resting.Slot(vk::F5), busy.Slot(vk::F5));
    // And the rests did happen: the timer sleeps at the end, idle.
    EXPECT_TRUE(resting.resting);
    EXPECT_LT(resting.ticks * 2, busy.ticks);
  }
}

TEST(TimerRestTest, RestsOnlyAfterATickThatSawEveryKeyUpAndNoLatch) {
  FakeRig rig;
  rig.Load();
  ToolState& state = rig.form.State();
  DInput& input = rig.form.Keyboard();
  EXPECT_TRUE(rig.rest.MayRest()) << "nothing down, nothing latched";
  struct Case {
    const char* what;
    std::function<void()> set;
    bool mayRest;
  };
  const Case cases[] = {
      {"a recordable key seen down", [&] { input.KeyDown[scan::A] = -1; }, false},
      {"left Shift seen down", [&] { input.KeyDown[scan::Shift] = -1; }, false},
      {"F5 seen down", [&] { input.KeyDown[scan::F5] = -1; }, false},
      {"F1's latch set", [&] { state.KeyWasDown[112] = -1; }, false},
      {"F12's latch set", [&] { state.KeyWasDown[123] = -1; }, false},
      // The recorder's latches by scan code belong to a recording, which
      // has ended when the tick does.
      {"a recorder latch", [&] { state.KeyWasDown[scan::A] = -1; }, true},
      // Not a watched key: the dispatcher cannot see it.
      {"right Shift's flag", [&] { input.KeyDown[scan::RightShift] = -1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.KeyWasDown.fill(0);
    input.KeyDown.fill(0);
    c.set();
    EXPECT_EQ(rig.rest.MayRest(), c.mayRest);
  }
}

}  // namespace
}  // namespace brondel
