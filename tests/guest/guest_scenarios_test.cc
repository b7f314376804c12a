// The window's logic on the device backend in the guest's kernel: what the
// X11 end-to-end suite checks, with the user typing on a keyboard device of
// its own and a reader stamping what the program's virtual keyboard sends.
// Gaps are printed as figures ("guest-figure:" lines, gathered by
// scripts/test-guest); a software-emulated guest keeps no time worth
// asserting, so only bounds that no delay can break are asserted: a gap
// is never shorter than asked, and a cut-short wait ends well before its
// full length.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backends/evdev/evdev_key_codes.h"
#include "guest_rig.h"
#include "input/key_tables.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

using Events = std::vector<DeviceReader::Event>;

// The user's pause between two actions.
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Figure(const std::string& scenario, const std::string& what, double ms) {
  std::printf("guest-figure: | %s | %s | %.1f |\n", scenario.c_str(), what.c_str(), ms);
}

// Whether `events` holds a release of `code` (after its press).
bool Released(const Events& events, std::uint16_t code) {
  const Events of = EventsOf(events, code);
  return !of.empty() && of.back().value == 0;
}

double Ms(std::int64_t us) { return static_cast<double>(us) / 1000.0; }

TEST(GuestScenarios, RecordsTheUsersKeysAndPlaysThemBack) {
  GuestRig rig;
  DeviceReader typed(rig.user.Node());
  bool lightOn = false;
  ASSERT_TRUE(rig.TypeAndRun(
      [&] {
        rig.user.Key(scan::Shift, true);
        rig.user.Tap(scan::F5);
        rig.user.Key(scan::Shift, false);
        lightOn = rig.user.WaitForLight(true, 10000);  // the recording runs
        rig.user.Tap(scan::A, 150);
        Pause(100);
        rig.user.Tap(scan::F5);
      },
      [&] { return !rig.Slot(vk::F5).empty() && !rig.user.ScrollLockLight(); }))
      << "recorded: " << ReadableMacro(rig.Slot(vk::F5));
  EXPECT_TRUE(lightOn) << "the keyboard's Scroll Lock light is on while recording";
  EXPECT_EQ(MacroKeys(rig.Slot(vk::F5)), "+A -A") << ReadableMacro(rig.Slot(vk::F5));
  const Events a = EventsOf(typed.Events(), KEY_A);
  ASSERT_EQ(a.size(), 2u);
  Figure("record and play", "A held by the user (kernel stamps)", Ms(a[1].us - a[0].us));
  std::string recorded = ReadableMacro(rig.Slot(vk::F5));
  for (std::size_t at = recorded.find('|'); at != std::string::npos; at = recorded.find('|', at + 2))
    recorded.insert(at, "\\");  // a Markdown cell's bar
  std::printf("guest-figure: | record and play | recorded | %s |\n", recorded.c_str());

  rig.view.slider = 0;
  ASSERT_TRUE(rig.TypeAndRun([&] { rig.user.Tap(scan::F5); },
                             [&] { return Released(rig.played->Events(), KEY_A); }))
      << "played: " << Readable(rig.played->Events());
  const Events played = rig.played->Events();
  EXPECT_EQ(Readable(played), "+A -A");
  if (played.size() == 2) Figure("record and play", "A held in the playback", Ms(played[1].us - played[0].us));
  EXPECT_TRUE(rig.played->KeysDown().empty());
  EXPECT_GT(rig.rests, 0) << "the timer rested between the keys, and a key woke it";
}

TEST(GuestScenarios, TheSliderShortensEachDelay) {
  GuestRig rig;
  rig.Slot(vk::F5) = MacroOf("+A |1500| -A");
  rig.view.slider = 1400;
  ASSERT_TRUE(rig.TypeAndRun([&] { rig.user.Tap(scan::F5); },
                             [&] { return Released(rig.played->Events(), KEY_A); }));
  const Events played = rig.played->Events();
  ASSERT_EQ(Readable(played), "+A -A");
  const double gap = Ms(played[1].us - played[0].us);
  Figure("slider", "1500 - 1400", gap);
  EXPECT_GE(gap, 98.0) << "never shorter than the delay less the slider";
  EXPECT_LT(gap, 1000.0) << "shortened by the slider";
}

TEST(GuestScenarios, PlayedKeysLastTheMinimumKeyTime) {
  StartOptions options;
  options.minKeyTime = 60;
  GuestRig rig(options);
  rig.Slot(vk::F5) = MacroOf("+A -A +A -A");
  rig.view.slider = 0;
  ASSERT_TRUE(rig.TypeAndRun([&] { rig.user.Tap(scan::F5); }, [&] {
    return EventsOf(rig.played->Events(), KEY_A).size() == 4;
  }));
  const Events a = EventsOf(rig.played->Events(), KEY_A);
  ASSERT_EQ(Readable(a), "+A -A +A -A");
  // Stamped by the kernel in µs, timed by the program in whole ms.
  for (std::size_t i = 1; i < a.size(); ++i) {
    const double ms = Ms(a[i].us - a[i - 1].us);
    Figure("minimum key time 60", i % 2 == 1 ? "held" : "up between presses", ms);
    EXPECT_GE(ms, 59.0) << "between event " << i - 1 << " and " << i;
  }
}

// However a playback ends, every key it pressed goes up.
TEST(GuestScenarios, EveryKeyIsReleasedAtEveryEnding) {
  struct Case {
    const char* name;
    const char* macro;
    bool rightShift;  // the user cuts it short
    bool endRequest;  // the program is asked to end
  } const cases[] = {
      {"a macro that leaves its keys down", "+A +S |50|", false, false},
      {"right Shift during a delay", "+A +S |5000| -S -A", true, false},
      {"ended from outside during a delay", "+A +S |5000| -S -A", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuestRig rig;
    rig.Slot(vk::F5) = MacroOf(c.macro);
    rig.view.slider = 0;
    ASSERT_TRUE(rig.TypeAndRun(
        [&] {
          rig.user.Tap(scan::F5);
          if (!c.rightShift && !c.endRequest) return;
          rig.played->WaitFor([](const Events& e) { return EventsOf(e, KEY_S).size() == 1; },
                              10000);
          if (c.rightShift) rig.user.Tap(scan::RightShift, 30);
          if (c.endRequest) rig.abort.Raise();
        },
        [&] {
          const Events e = rig.played->Events();
          return Released(e, KEY_A) && Released(e, KEY_S);
        }))
        << "sent: " << Readable(rig.played->Events());
    const Events played = rig.played->Events();
    EXPECT_TRUE(rig.played->KeysDown().empty()) << Readable(played);
    if (c.rightShift || c.endRequest) {
      const double cut = Ms(EventsOf(played, KEY_A).back().us - played.front().us);
      Figure(c.name, "from the first press to the last release", cut);
      EXPECT_LT(cut, 4000.0) << "cut short, not played out";
    }
  }
}

// A program that goes away with a key down leaves none held: the kernel
// lets go the keys of a virtual keyboard that is destroyed.
TEST(GuestScenarios, KeysOfAVirtualKeyboardGoUpWhenItIsDestroyed) {
  auto injector = std::make_unique<EvdevKeyInjector>();
  injector->Create();
  DeviceReader reader(injector->DeviceNode());
  injector->SendKey('A', 30, 0);
  ASSERT_TRUE(reader.WaitFor([](const Events& e) { return !e.empty(); }, 5000));
  injector.reset();
  EXPECT_TRUE(reader.WaitFor([](const Events& e) { return Released(e, KEY_A); }, 5000))
      << Readable(reader.Events());
}

// A keyboard plugged in while the program runs is read like the first; one
// pulled out with a key held lets that key go.
TEST(GuestScenarios, ASecondKeyboardPluggedInAndOut) {
  GuestRig rig;
  const std::size_t before = rig.keyboard.KeyboardCount();
  auto second = std::make_unique<TestKeyboard>("Brondel second keyboard");
  ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.KeyboardCount() == before + 1; }))
      << "the new keyboard is taken in";

  bool lightOn = false;
  ASSERT_TRUE(rig.TypeAndRun(
      [&] {
        second->Key(scan::Shift, true);
        second->Tap(scan::F6);
        second->Key(scan::Shift, false);
        lightOn = second->WaitForLight(true, 10000);
        second->Tap(scan::A, 100);
        second->Tap(scan::F6);
      },
      [&] { return !rig.Slot(vk::F6).empty() && !second->ScrollLockLight(); }));
  EXPECT_TRUE(lightOn) << "its light goes on too";
  EXPECT_EQ(MacroKeys(rig.Slot(vk::F6)), "+A -A");

  // Pulled out with left Shift held: had the Shift stayed down, F6 would
  // start a recording instead of playing.
  second->Key(scan::Shift, true);
  ASSERT_TRUE(rig.RunUntil([&] {
    ScanCodeState state{};
    rig.keyboard.Read(state);
    return state[scan::Shift] != 0;
  }));
  second.reset();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.KeyboardCount() == before; }))
      << "the keyboard is let go";
  rig.view.slider = 0;
  ASSERT_TRUE(rig.TypeAndRun([&] { rig.user.Tap(scan::F6); },
                             [&] { return Released(rig.played->Events(), KEY_A); }, 10000))
      << "F6 plays; the slot holds " << ReadableMacro(rig.Slot(vk::F6));
  EXPECT_EQ(MacroKeys(rig.Slot(vk::F6)), "+A -A");
}

}  // namespace
}  // namespace brondel
