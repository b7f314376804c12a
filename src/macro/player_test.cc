#include "macro/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/form_rig.h"
#include "fuzz/fuzz_input.h"
#include "input/key_tables.h"
#include "input/scroll_lock.h"
#include "macro/macro_format.h"
#include "platform/system_error.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Load();
    // Fine-grained reads, so that waits end within a tick of their target.
    rig.fake.keyboard.readCostMicros = 10;
    // The recorded timing as it stands; MinKeyTimeTest covers the bounds.
    rig.form.State().MinKeyTime = 0;
  }
  void Play(const std::string& macro, std::int16_t adjust = 300) {
    rig.Slot(vk::F5) = macro;
    rig.fake.view.slider = adjust;
    rig.form.PlayKeys(vk::F5);
  }
  std::string Injected() { return Sent(rig.fake.injector); }

  FakeRig rig;
};

TEST_F(PlayerTest, PressWaitRelease) {
  Play(MacroOf("+A |500| -A"), 300);
  EXPECT_EQ(Injected(), "+A |200| -A");
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
}

TEST_F(PlayerTest, KeypadEnterIsHeldApartFromEnter) {
  // Both go out as virtual key 13; the release of Enter lets go of Enter
  // alone, and the one of keypad Enter still follows at the end.
  Play(MacroOf("+NumpadEnter |100| +Enter |100| -Enter"), 0);
  EXPECT_EQ(Injected(), "+NumpadEnter |100| +Enter |100| -Enter -NumpadEnter");
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
}

TEST_F(PlayerTest, EachKeyGoesWithItsOwnScanCode) {
  // The key character after the mark, and the key as sent: each key of the
  // chart with its scan code (an E0 key as its low 7 bits and the extended
  // flag), watched or not; any other byte with none.
  struct Case {
    char key;
    const char* sent;
  };
  const Case cases[] = {
      {'&', "+Up -Up"},                // 200: 72, extended
      {'$', "+Home -Home"},            // 199: 71, extended
      {'.', "+Delete -Delete"},        // 211: 83, extended
      {'\r', "+Enter -Enter"},         // 28
      {'1', "+1 -1"},                  // 2
      {'W', "+W -W"},                  // 17
      {'Z', "+Z -Z"},                  // 44, recorded or not
      {' ', "+Space -Space"},          // 57
      {'\x0E', "+NumpadEnter -NumpadEnter"},  // Enter's 13 with 28, extended
      {'\xA3', "+RightCtrl -RightCtrl"},      // 157: 29, extended
      {'\x5B', "+LeftWin -LeftWin"},          // 219: 91, extended
      {'|', "+F13 -F13"},              // 100: whatever follows a mark is a key
      {'\x07', "+#7 -#7"},              // no key: no scan code
      {'\x10', "+#16 -#16"},            // Shift's shared code is no key either
  };
  for (const Case& c : cases) {
    rig.fake.injector.events.clear();
    Play(std::string("\x01") + c.key + "\x02" + c.key);
    EXPECT_EQ(Injected(), c.sent) << int(c.key);
  }
}

TEST_F(PlayerTest, DelaysAgainstTheAdjustment) {
  // The delay fields as bytes, for the odd ones; the press of A after them
  // and its release at the end.
  struct Case {
    std::string field;
    std::int16_t adjust;
    std::uint32_t base;  // the tick counter at the start
    const char* sent;
  };
  const Case cases[] = {
      {"|500|", 300, 0, "|200| +A -A"},
      {"|300|", 300, 0, "+A -A"},    // not larger than the adjustment
      {"|100|", 300, 0, "+A -A"},
      {"|0|", 0, 0, "+A -A"},
      {"{250|", 0, 0, "|250| +A -A"},    // "{" opens a field like "|"
      {"{25{0|", 0, 0, "|25| +A -A"},    // ...and only "|" closes it
      {"|1002.5|", 0, 0, "|1002| +A -A"},  // the target tick rounds half to even
      {"|1003.5|", 0, 0, "|1004| +A -A"},
      {"|1002.5|", 0, 1, "|1003| +A -A"},  // 1003.5 from an odd start
      {"|0000000007|", 0, 0, "|7| +A -A"},   // the 10 characters read
      {"|00000000007|", 0, 0, "+A -A"},  // an 11th is not
      {"|40x|", 0, 0, "|40| +A -A"},     // the number ends where digits end
      {"||", 0, 0, "+A -A"},         // no digits: 0
      {"|500|", 5000, 0, "+A -A"},
      // Across the passage of the counter to negative values and past 2^32.
      {"|500|", 0, 0x7FFFFF00u, "|500| +A -A"},
      {"|500|", 0, 0xFFFFFF00u, "|500| +A -A"},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    local.form.State().MinKeyTime = 0;
    local.fake.keyboard.readCostMicros = 10;
    local.fake.clock.base = c.base;
    local.Slot(117) = c.field + MacroOf("+A");
    local.fake.view.slider = c.adjust;
    local.form.PlayKeys(117);
    EXPECT_EQ(Sent(local.fake.injector), c.sent) << c.field;
    EXPECT_EQ(local.fake.injector.KeysDown().size(), 0u) << c.field;
  }
}

TEST_F(PlayerTest, RightShiftIsLookedAtOnceEvenWithoutAWait) {
  Play(MacroOf("|100| +A -A"), 300);
  EXPECT_EQ(rig.fake.keyboard.reads, 1u);
}

TEST_F(PlayerTest, RightShiftAtADelayEndsAndReleasesWhatWasPressed) {
  rig.fake.keyboard.Hold(scan::RightShift, 100, 2000);
  Play(MacroOf("+A +Up |900| -A -Up |50| +S"), 0);
  EXPECT_EQ(Injected(), "+A +Up |100| -A -Up");
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty());
}

TEST_F(PlayerTest, MacroEndingOnAPressReleasesIt) {
  Play(MacroOf("+A |20| +S -A"));
  EXPECT_EQ(Injected(), "+A +S -A -S");
}

TEST_F(PlayerTest, FieldThatNothingClosesEndsThePlayback) {
  Play("\x01" "A|10\x02" "A");
  EXPECT_EQ(Injected(), "+A -A")
      << "the press once, then its release; the macro does not start over";
}

TEST_F(PlayerTest, ErrorsEndThePlaybackWithNoKeyLeftDown) {
  struct Case {
    const char* name;
    std::string macro;
    std::function<void(FakeRig&)> arrange;
    const char* sent;
  };
  const Case cases[] = {
      {"mark at the end", "\x01" "A\x01", [](FakeRig&) {}, "+A -A"},
      {"wait beyond 2^31 ticks", MacroOf("+A |9999999999| -A"), [](FakeRig&) {},
       "+A -A"},
      // The failed read takes its millisecond before the release.
      {"keyboard unreadable at the delay", MacroOf("+A |10| -A"),
       [](FakeRig& r) {
         r.fake.keyboard.readFails = [](std::uint64_t) { return true; };
       },
       "+A |1| -A"},
      // The light's two calls, then 25 injections go out: S is pressed by
      // 5 of its 20 and let go all the same.
      {"injection fails", MacroOf("+A +S |10| -A"),
       [](FakeRig& r) { r.fake.system.failAt = r.fake.system.calls + 3 + 25; },
       "+A +Sx5 -A -S"},
  };
  for (const Case& c : cases) {
    FakeRig local;
    local.Load();
    local.form.State().MinKeyTime = 0;
    local.Slot(vk::F5) = c.macro;
    c.arrange(local);
    EXPECT_ANY_THROW(local.form.PlayKeys(vk::F5)) << c.name;
    EXPECT_EQ(Sent(local.fake.injector), c.sent) << c.name;
    EXPECT_TRUE(local.fake.injector.KeysDown().empty()) << c.name;
    EXPECT_FALSE(local.fake.keyStates.ScrollLockEntryOn()) << c.name;
  }
}

TEST_F(PlayerTest, EmptySlotAndBadTriggerOnlySwitchTheLightOff) {
  rig.fake.keyStates.table[145] = 1;
  Play("");
  EXPECT_EQ(Injected(), "");
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());

  rig.fake.keyStates.table[145] = 1;
  EXPECT_THROW(rig.form.PlayKeys(124), std::out_of_range);
  EXPECT_THROW(rig.form.PlayKeys(111), std::out_of_range);
  EXPECT_EQ(Injected(), "");
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
}

TEST_F(PlayerTest, StrayCharactersAreSkippedOneByOne) {
  Play("7x\x01" "A9q\x02" "A}");
  EXPECT_EQ(Injected(), "+A -A");
}

// --- the minimum key time ---

// A playback on a fresh rig: the slot of F5 with the timing slider at
// `adjust` and the tick counter starting at `base`.
std::string PlayTimeline(const std::string& macro, std::int16_t adjust,
                         std::int32_t minKeyTime, std::uint32_t base = 0,
                         double rightShiftAt = -1, double endedAt = -1,
                         double awayAt = -1) {
  FakeRig rig;
  rig.Load();
  rig.fake.keyboard.readCostMicros = 10;
  rig.fake.clock.base = base;
  if (rightShiftAt >= 0)
    rig.fake.keyboard.Hold(scan::RightShift, rightShiftAt, rightShiftAt + 5000);
  if (endedAt >= 0) rig.fake.keyboard.AbortAt(endedAt);
  if (awayAt >= 0) rig.fake.keyboard.AwayAt(awayAt);
  rig.form.State().MinKeyTime = minKeyTime;
  rig.Slot(vk::F5) = macro;
  rig.fake.view.slider = adjust;
  rig.form.PlayKeys(vk::F5);
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty()) << macro;
  return Sent(rig.fake.injector);
}

using MinKeyTimeTest = PlayerTest;

TEST_F(MinKeyTimeTest, Timelines) {
  struct Case {
    const char* name;
    std::string macro;
    std::int16_t adjust;
    std::int32_t minKeyTime;
    std::uint32_t base;  // the tick counter at the start
    std::string expected;
  };
  const Case cases[] = {
      {"a tap shortened to nothing is held the minimum time",
       MacroOf("+A |120| -A"), 300, 40, 0, "+A |40| -A"},
      {"...and not at 0, where it is as recorded",
       MacroOf("+A |120| -A"), 300, 0, 0, "+A -A"},
      {"a long hold needs no bound", MacroOf("+A |500| -A"), 300, 40, 0,
       "+A |200| -A"},
      {"one key tapped twice with no gap: up the minimum time too",
       MacroOf("+A |50| -A |0| +A |50| -A"), 300, 40, 0,
       "+A |40| -A |40| +A |40| -A"},
      {"only the press waits when the hold was long enough",
       MacroOf("+A |360| -A |310| +A |360| -A"), 300, 40, 0,
       "+A |60| -A |40| +A |60| -A"},
      {"a chord released together: the gap between keys does not grow",
       MacroOf("+A |0| +S |0| -A |0| -S"), 300, 40, 0,
       "+A +S |40| -A -S"},
      {"each key counts from its own press",
       MacroOf("+A |320| +S |0| -A |0| -S"), 300, 40, 0,
       "+A |20| +S |20| -A |20| -S"},
      {"a bound moves everything after it; the next delay counts from there",
       MacroOf("+A |310| -A |350| +S |300| -S"), 300, 40, 0,
       "+A |40| -A |50| +S |40| -S"},
      {"events of other keys pass while one key waits for nothing",
       MacroOf("+A +S |330| -S |330| -A"), 300, 40, 0,
       "+A +S |40| -S |30| -A"},
      {"the releases at a macro's end keep the minimum too",
       MacroOf("+A |10| +S"), 0, 40, 0, "+A |10| +S |30| -A |10| -S"},
      {"the longest setting", MacroOf("+A -A"), 300, 1000, 0,
       "+A |1000| -A"},
      {"across the passage of the counter past 2^32",
       MacroOf("+A |0| -A |0| +A"), 0, 40, 0xFFFFFFE0u,
       "+A |40| -A |40| +A |40| -A"},
      {"and past 2^31", MacroOf("+A -A"), 0, 40, 0x7FFFFFF0u,
       "+A |40| -A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayTimeline(c.macro, c.adjust, c.minKeyTime, c.base), c.expected)
        << c.name;
}

TEST_F(MinKeyTimeTest, RightShiftDuringABoundWaitReleasesAtOnce) {
  struct Case {
    const char* name;
    std::string macro;
    double rightShiftAt;
    std::string expected;
  };
  const Case cases[] = {
      {"waiting to release A: nothing more is sent but the releases",
       MacroOf("+A +S -A +D -S"), 20,
       "+A +S |20| -A -S"},
      {"waiting to press A again", MacroOf("+A |340| -A +A -A"), 60,
       "+A |40| -A"},
      {"waiting in the releases at the macro's end", MacroOf("+A +S"), 20,
       "+A +S |20| -A -S"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayTimeline(c.macro, 300, 40, 0, c.rightShiftAt), c.expected)
        << c.name;
}

// Ended from outside (a signal, the session ending, the window closed), or
// the user's session switched away (the keys would reach another user):
// the playback ends where it stands, as after right Shift, with every key it
// holds let go at once and nothing more played.
TEST(PlayerEndedFromOutside, ReleasesEveryHeldKeyAtOnce) {
  struct Case {
    const char* name;
    std::string macro;
    std::int32_t minKeyTime;
    double endedAt;
    std::string expected;
  };
  const Case cases[] = {
      {"in a delay: A let go then, nothing after it played",
       MacroOf("+A |3300| -A +S -S"), 0, 300, "+A |300| -A"},
      {"two keys held, let go in the order pressed",
       MacroOf("+S +A |3300| -A -S"), 40, 300, "+S +A |300| -S -A"},
      {"waiting out the minimum key time before a release",
       MacroOf("+A +S -A +D -S"), 40, 20, "+A +S |20| -A -S"},
      {"waiting out the minimum key time at the macro's end",
       MacroOf("+A +S"), 40, 20, "+A +S |20| -A -S"},
      {"before the first key: nothing sent", MacroOf("|500| +A -A"), 0, 100,
       ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayTimeline(c.macro, 0, c.minKeyTime, 0, -1, c.endedAt), c.expected)
        << c.name;
    EXPECT_EQ(PlayTimeline(c.macro, 0, c.minKeyTime, 0, -1, -1, c.endedAt), c.expected)
        << c.name << ", the session switched away";
  }
}

TEST_F(MinKeyTimeTest, CountsFromWhenTheSystemTookTheEvent) {
  // A busy X server takes each event 5 ms after it was sent: the release
  // still comes 40 ms after the server took the press.
  rig.form.State().MinKeyTime = 40;
  rig.fake.injector.deliveryMicros = 5000;
  Play(MacroOf("+A -A |300| +A"));
  // Each timed event waits for delivery after its first injection.
  EXPECT_EQ(Injected(), "+A(over 5 ms) |45| -A(over 5 ms) |45| +A(over 5 ms) |45| -A");
}

// Two delays of some seventeen days each: A's press lies more than 2^31
// ticks back when it is released, which a signed difference takes for a
// press yet to come. The release follows the delay at once, not days later.
TEST_F(MinKeyTimeTest, AKeyPressedWeeksAgoIsReleasedWithoutWaiting) {
  FakeRig local;
  local.Load();
  local.fake.keyboard.readCostMicros = 1'000'000'000;  // some 17 minutes a read
  local.form.State().MinKeyTime = 40;
  local.Slot(vk::F5) = MacroOf("+A |1500000000| +S |1500000000| -A -S");
  local.form.PlayKeys(vk::F5);
  const auto& sent = local.fake.injector.events;
  const auto& at = local.fake.injector.atMicros;
  const auto first = [&](std::uint8_t key, bool release) {
    for (std::size_t i = 0; i < sent.size(); ++i)
      if (sent[i].virtualKey == key && ((sent[i].flags & kKeyEventKeyUp) != 0) == release)
        return i;
    ADD_FAILURE() << "never sent";
    return std::size_t{0};
  };
  const std::uint64_t pressS = at[first('S', false)];
  const std::uint64_t releaseA = at[first('A', true)];
  EXPECT_GE(releaseA - pressS, 1'500'000'000'000u);
  EXPECT_LE(releaseA - pressS, 1'500'000'000'000u + 3 * 1'000'000'000u)
      << "A's release waited " << (releaseA - pressS) / 1000 - 1'500'000'000 << " ticks more";
  EXPECT_TRUE(local.fake.injector.KeysDown().empty());
}

TEST_F(MinKeyTimeTest, AnErrorInABoundWaitReleasesAtOnce) {
  rig.form.State().MinKeyTime = 40;
  rig.fake.keyboard.readFails = [](std::uint64_t number) { return number > 100; };
  rig.Slot(vk::F5) = MacroOf("+A +S -A -S");
  EXPECT_THROW(rig.form.PlayKeys(vk::F5), SystemError);
  // 100 reads of 10 us each: the read that fails comes 1 ms into the wait.
  EXPECT_EQ(Injected(), "+A +S |1| -A -S");
}

// The player before keys had a minimum time, step for step: MinKeyTime 0
// must make exactly its reads, waits and sends.
void PlayUnbounded(MacroContext& context, std::string_view macro) {
  SetScrollLock(context.keyStates, 0);
  const std::int16_t adjust = context.view.SliderValue();
  std::array<bool, 256> held{};
  std::vector<std::uint8_t> order;
  auto releaseAll = [&] {
    for (const std::uint8_t key : order)
      if (held[key]) {
        held[key] = false;
        SendKeyEvent(context.injector, key, true);
      }
  };
  MacroReader reader(macro, kDownMarkCode, kUpMarkCode);
  for (;;) {
    const MacroElement element = reader.Next();
    switch (element.kind) {
      case MacroElement::Kind::Press:
        if (std::find(order.begin(), order.end(), element.key) == order.end())
          order.push_back(element.key);
        held[element.key] = true;
        SendKeyEvent(context.injector, element.key, false);
        break;
      case MacroElement::Kind::Release:
        SendKeyEvent(context.injector, element.key, true);
        held[element.key] = false;
        break;
      case MacroElement::Kind::Delay: {
        const std::uint32_t t0 = context.clock.Now();
        const double wait =
            std::nearbyint(element.delay + static_cast<double>(t0) - adjust) -
            static_cast<double>(t0);
        if (wait > std::numeric_limits<std::int32_t>::max()) {
          releaseAll();
          throw std::overflow_error("delay too long");
        }
        for (;;) {
          const std::uint32_t now = context.clock.Now();
          if (context.input.IsKeyDown(kScanRightShift) != 0) {
            releaseAll();
            return;
          }
          if (static_cast<double>(now - t0) >= wait) break;
        }
        break;
      }
      case MacroElement::Kind::MarkAtEnd:
        releaseAll();
        throw std::out_of_range("mark at the end");
      default:  // End, OpenDelay
        releaseAll();
        return;
    }
  }
}

TEST_F(MinKeyTimeTest, ZeroIsTheUnboundedPlayerOnEveryCorpusSeed) {
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(BRONDEL_FUZZ_CORPUS_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("play-", 0) != 0) continue;
    ++seeds;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), fuzz::kPlaybackHeader) << name;
    const auto bits = static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes[1]) |
        (static_cast<unsigned char>(bytes[2]) << 8));
    const auto adjust = static_cast<std::int16_t>(
        (bytes[0] & 2) != 0 ? bits : bits % 5001);
    // A looped seed's body begins with its loop's byte; played once here.
    const std::string slot = bytes.substr(
        fuzz::kPlaybackHeader +
        (fuzz::PlayModeOf(static_cast<std::uint8_t>(bytes[0])) != PlayMode::Once &&
                 bytes.size() > fuzz::kPlaybackHeader
             ? 1
             : 0));

    // Each seed as it is, and cut short by right Shift in its first second.
    for (const double shiftAt : {-1.0, 0.5, 150.0}) {
      FakeRig played;
      FakeRig reference;
      for (FakeRig* r : {&played, &reference}) {
        r->Load();
        r->fake.keyboard.readCostMicros = 250;
        r->fake.view.slider = adjust;
        r->form.State().MinKeyTime = 0;
        r->fake.injector.deliveryMicros = 3000;  // would show in the clock
        r->Slot(vk::F5) = slot;
        if (shiftAt >= 0) r->fake.keyboard.Hold(scan::RightShift, shiftAt, shiftAt + 5);
      }
      bool playedThrew = false;
      bool referenceThrew = false;
      try {
        played.form.PlayKeys(vk::F5);
      } catch (...) {
        playedThrew = true;
      }
      MacroContext context{reference.form.State(), reference.form.Keyboard(),
                           reference.fake.keyStates, reference.fake.clock,
                           reference.fake.injector, reference.fake.beeper,
                           reference.fake.view, reference.fake.abort, {}};
      try {
        PlayUnbounded(context, slot);
      } catch (...) {
        referenceThrew = true;
      }
      const std::string label = name + " shift at " + std::to_string(shiftAt);
      EXPECT_EQ(playedThrew, referenceThrew) << label;
      EXPECT_EQ(played.fake.injector.events, reference.fake.injector.events) << label;
      EXPECT_EQ(played.fake.keyboard.reads, reference.fake.keyboard.reads) << label;
      EXPECT_EQ(played.fake.clock.micros, reference.fake.clock.micros) << label;
      EXPECT_EQ(played.fake.injector.deliveredWaits, 0) << label;
    }
  }
  EXPECT_GT(seeds, 0) << "no playback seeds in " << BRONDEL_FUZZ_CORPUS_DIR;
}

// --- waiting instead of polling ---

struct Played {
  std::vector<InjectedKey> sent;
  std::string readable;  // `sent` as Sent() spells it
  std::uint64_t endMicros;
  std::uint64_t reads;
  bool threw;
  bool operator==(const Played&) const = default;
};

Played PlayWith(const std::function<void(FakeRig&)>& arrange, bool polling,
                std::uint64_t* realReads = nullptr, int* paints = nullptr) {
  FakeRig rig;
  rig.Load();
  rig.fake.keyboard.readCostMicros = 10;
  rig.fake.keyboard.polling = polling;
  rig.fake.view.slider = 300;
  arrange(rig);
  bool threw = false;
  try {
    rig.form.PlayKeys(vk::F5);
  } catch (...) {
    threw = true;
  }
  const FakeKeyboard& keyboard = rig.fake.keyboard;
  if (realReads != nullptr) *realReads = keyboard.reads - keyboard.skippedReads;
  if (paints != nullptr) *paints = rig.fake.view.paints;
  return {rig.fake.injector.events, Sent(rig.fake.injector), rig.fake.clock.micros,
          keyboard.reads, threw};
}

TEST(PlayerWaitTest, WaitingSendsWhatPollingWithoutPauseSendsOnTheSameTicks) {
  struct Case {
    const char* name;
    std::function<void(FakeRig&)> arrange;
  };
  const Case cases[] = {
      {"a delay", [](FakeRig& r) { r.Slot(vk::F5) = MacroOf("+A |500| -A"); }},
      {"delays of a tick, of none and of 10 s",
       [](FakeRig& r) {
         r.Slot(vk::F5) = MacroOf("+A |301| -A |300| +S |10300| -S");
       }},
      {"minimum key time: a tap held 40 ms and kept up 40 ms",
       [](FakeRig& r) {
         r.form.State().MinKeyTime = 40;
         r.fake.injector.deliveryMicros = 700;
         r.Slot(vk::F5) = MacroOf("+A |310| -A |305| +A -A");
       }},
      {"right Shift in the middle of a delay",
       [](FakeRig& r) {
         r.fake.keyboard.Hold(scan::RightShift, 123.4, 200);
         r.Slot(vk::F5) = MacroOf("+A |800| -A |50| +S");
       }},
      {"right Shift in a minimum key time wait",
       [](FakeRig& r) {
         r.form.State().MinKeyTime = 200;
         r.fake.keyboard.Hold(scan::RightShift, 150.5, 300);
         r.Slot(vk::F5) = MacroOf("+A -A +S");
       }},
      {"other keys moving during a delay",
       [](FakeRig& r) {
         r.fake.keyboard.Hold(scan::A, 20, 40);
         r.fake.keyboard.Hold(scan::Shift, 60.25, 80);
         r.Slot(vk::F5) = MacroOf("+A |400| -A");
       }},
      {"a delay across the counter's passage to negative values and 2^32",
       [](FakeRig& r) {
         r.fake.clock.base = 0x7FFFFFF0u;
         r.Slot(vk::F5) = MacroOf("+A |400| -A");
       }},
      {"a delay across 2^32",
       [](FakeRig& r) {
         r.fake.clock.base = 0xFFFFFFF0u;
         r.Slot(vk::F5) = MacroOf("+A |5300| -A");
       }},
      {"the keyboard fails in the middle of a delay",
       [](FakeRig& r) {
         r.fake.keyboard.readFails = [&r](std::uint64_t) {
           return r.fake.clock.micros >= 77'777;
         };
         r.Slot(vk::F5) = MacroOf("+A |500| -A");
       }},
      {"the window uncovered during a delay",
       [](FakeRig& r) {
         r.fake.keyboard.Uncover(100);
         r.Slot(vk::F5) = MacroOf("+A |500| -A");
       }},
  };
  for (const Case& c : cases) {
    std::uint64_t pollingReads = 0, waitingReads = 0;
    const Played polling = PlayWith(c.arrange, true, &pollingReads);
    const Played waiting = PlayWith(c.arrange, false, &waitingReads);
    EXPECT_EQ(waiting, polling) << c.name << ": " << waiting.readable << " against "
                                << polling.readable;
    EXPECT_LT(waitingReads, pollingReads) << c.name;
  }
}

TEST(PlayerWaitTest, ADelaySleepsAndDrawsTheUncoveredWindow) {
  std::uint64_t reads = 0;
  int paints = 0;
  const Played played = PlayWith(
      [](FakeRig& r) {
        r.fake.keyboard.Uncover(1000);
        r.fake.keyboard.Uncover(4000);
        r.Slot(vk::F5) = MacroOf("+A |10300| -A");
      },
      false, &reads, &paints);
  EXPECT_EQ(played.readable, "+A |10000| -A");
  EXPECT_EQ(paints, 2);
  // Polling, 10 s of reads of 10 us would be a million; asleep, a read per
  // wake-up (two exposures, one a second at most) and the last two ticks.
  EXPECT_LT(reads, 300u);
}

// --- loops: a slot that repeats while its key is held, or toggles ---

struct LoopRun {
  std::string sent;  // as Sent() spells it
  std::uint64_t endMs;
  bool threw;
  int presses;  // of A
  std::uint64_t answers;
};

// Plays F5's slot in `mode` on a fresh rig, after `script` laid out the
// keyboard (F5 itself included: PlayKeys is called as if it were down).
LoopRun PlayLoop(PlayMode mode, const std::string& macro,
                 const std::function<void(FakeRig&)>& script, std::int32_t minKeyTime = 40,
                 std::int16_t adjust = 300) {
  FakeRig rig;
  rig.Load();
  rig.fake.keyboard.readCostMicros = 10;
  rig.form.State().MinKeyTime = minKeyTime;
  rig.form.State().Mode(vk::F5) = mode;
  rig.Slot(vk::F5) = macro;
  rig.fake.view.slider = adjust;
  script(rig);
  bool threw = false;
  try {
    rig.form.PlayKeys(vk::F5);
  } catch (...) {
    threw = true;
  }
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty()) << Sent(rig.fake.injector);
  int presses = 0;
  for (const InjectedKey& key : rig.fake.injector.events)
    presses += key.virtualKey == 'A' && (key.flags & kKeyEventKeyUp) == 0;
  return {Sent(rig.fake.injector), rig.fake.clock.ElapsedMs(), threw,
          presses / kInjectionsPerEvent, rig.fake.view.answers};
}

std::function<void(FakeRig&)> F5Held(double fromMs, double toMs) {
  return [=](FakeRig& r) { r.fake.keyboard.Hold(scan::F5, fromMs, toMs); };
}

// "+A |400| -A" at 300: A held 100 ms, then up 40 ms (the minimum key time)
// before the next pass presses it: a pass every 140 ms, each looking at F5
// as it ends, at 100, 240, 380, ...
const std::string kTapLoop = MacroOf("+A |400| -A");

TEST(PlayerLoopTest, RepeatPlaysPassAfterPassWhileTheKeyIsHeld) {
  struct Case {
    double heldMs;
    int passes;
  };
  const Case cases[] = {
      {50, 1},    // let go within the first pass: it plays whole, alone
      {150, 2},   // down when the first pass ended
      {500, 4},   // down at 100, 240 and 380
      {1000, 8},  // down at the ends of seven passes
  };
  for (const Case& c : cases) {
    const LoopRun run = PlayLoop(PlayMode::Repeat, kTapLoop, F5Held(0, c.heldMs));
    EXPECT_EQ(run.presses, c.passes) << c.heldMs << " ms: " << run.sent;
    EXPECT_FALSE(run.threw);
  }
  EXPECT_EQ(PlayLoop(PlayMode::Repeat, kTapLoop, F5Held(0, 500)).sent,
            "+A |100| -A |40| +A |100| -A |40| +A |100| -A |40| +A |100| -A");
  // Once plays once however long the key stays down.
  EXPECT_EQ(PlayLoop(PlayMode::Once, kTapLoop, F5Held(0, 1000)).sent, "+A |100| -A");
}

TEST(PlayerLoopTest, TheMinimumKeyTimeHoldsAcrossTheSeamBetweenPasses) {
  struct Case {
    const char* name;
    std::string macro;
    std::int32_t minKeyTime;
    std::int16_t adjust;
    double heldMs;
    std::string expected;
  };
  const Case cases[] = {
      {"a tap shortened to nothing: up 40 ms before the next pass presses it",
       MacroOf("+A |0| -A"), 40, 300, 100, "+A |40| -A |40| +A |40| -A"},
      {"a key the pass leaves down: let go after 40 ms, pressed again 40 ms later",
       MacroOf("+A"), 40, 300, 100, "+A |40| -A |40| +A |40| -A"},
      {"a chord: the key left down goes up with the pass's last release",
       MacroOf("+A +S |0| -S"), 40, 300, 100,
       "+A +S |40| -S -A |40| +A +S |40| -S -A"},
      {"the longer bound of 100 ms", kTapLoop, 100, 300, 150,
       "+A |100| -A |100| +A |100| -A"},
      {"without a bound the next pass follows at once", MacroOf("+A |301| -A"), 0, 300,
       2.5, "+A |1| -A +A |1| -A +A |1| -A"},
  };
  for (const Case& c : cases) {
    const LoopRun run =
        PlayLoop(PlayMode::Repeat, c.macro, F5Held(0, c.heldMs), c.minKeyTime, c.adjust);
    EXPECT_EQ(run.sent, c.expected) << c.name;
  }
}

TEST(PlayerLoopTest, ToggleRunsFromOnePressToTheNext) {
  struct Case {
    const char* name;
    std::function<void(FakeRig&)> keys;
    int passes;
  };
  const Case cases[] = {
      {"pressed again in the first pass: that pass ends it",
       [](FakeRig& r) {
         r.fake.keyboard.Hold(scan::F5, 0, 30);
         r.fake.keyboard.Hold(scan::F5, 60, 90);
       },
       1},
      {"pressed between two passes (waiting out A's time up): the next one is the last",
       [](FakeRig& r) {
         r.fake.keyboard.Hold(scan::F5, 0, 30);
         r.fake.keyboard.Hold(scan::F5, 250, 260);
       },
       3},
      {"a second later", [](FakeRig& r) {
         r.fake.keyboard.Hold(scan::F5, 0, 30);
         r.fake.keyboard.Hold(scan::F5, 1000, 1030);
       },
       8},
      {"the starting press held long does not end it; the press after it does",
       [](FakeRig& r) {
         r.fake.keyboard.Hold(scan::F5, 0, 500);
         r.fake.keyboard.Down(scan::F5, 650);
       },
       5},
  };
  for (const Case& c : cases) {
    const LoopRun run = PlayLoop(PlayMode::Toggle, kTapLoop, c.keys);
    EXPECT_EQ(run.presses, c.passes) << c.name << ": " << run.sent;
    EXPECT_FALSE(run.threw) << c.name;
  }
}

TEST(PlayerLoopTest, AToggleSeesATapThatFallsBetweenTheInjectionsOfAnEvent) {
  // Each injection takes 5 ms (Wine takes about so much): an event, 100 ms
  // without a wait. The stopping tap of 30 ms comes and goes within the
  // second pass's press of A.
  const LoopRun run = PlayLoop(PlayMode::Toggle, kTapLoop, [](FakeRig& r) {
    r.fake.injector.costMicros = 5000;
    r.fake.keyboard.Hold(scan::F5, 0, 30);
    r.fake.keyboard.Hold(scan::F5, 360, 390);
    r.fake.keyboard.Hold(scan::RightShift, 3000, 3100);  // should the tap be missed
  });
  EXPECT_EQ(run.presses, 2) << run.sent;
}

// Each injection takes 5 ms (Wine takes about so much): an event, 100 ms
// without a wait. A tap of right Shift that comes and goes within an
// event's injections ends the loop then, whatever the event, the seam's
// releases included; no key stays down.
TEST(PlayerLoopTest, RightShiftTappedWithinTheInjectionsOfAnEventEndsTheLoop) {
  struct Case {
    const char* name;
    double tapMs;  // right Shift down for 30 ms from then
    int presses;   // passes begun (presses of A)
  };
  // "+A |400| -A" at 300, a minimum key time of 40: +A's injections from
  // 0 to 100 ms, the wait to 200, -A's to 300, the seam's wait to 340,
  // the next +A's to 440.
  const Case cases[] = {
      {"within the first press", 30, 1},
      {"within the release", 230, 1},
      {"within the next pass's press", 360, 2},
  };
  for (const PlayMode mode : {PlayMode::Repeat, PlayMode::Toggle}) {
    for (const Case& c : cases) {
      const LoopRun run = PlayLoop(mode, kTapLoop, [&](FakeRig& r) {
        r.fake.injector.costMicros = 5000;
        if (mode == PlayMode::Repeat)
          r.fake.keyboard.Hold(scan::F5, 0, 100000);
        else
          r.fake.keyboard.Hold(scan::F5, 0, 30);
        r.fake.keyboard.Hold(scan::RightShift, c.tapMs, c.tapMs + 30);
        r.fake.keyboard.Hold(scan::RightShift, 3000, 3100);  // should the tap be missed
      });
      const std::string label =
          std::string(c.name) + ", mode " + std::to_string(static_cast<int>(mode));
      int passes = 0;
      for (std::size_t at = run.sent.find("+A"); at != std::string::npos;
           at = run.sent.find("+A", at + 1))
        ++passes;
      EXPECT_EQ(passes, c.presses) << label << ": " << run.sent;
      // Seen at the next injection; then A's release, twenty injections.
      EXPECT_LE(run.endMs, static_cast<std::uint64_t>(c.tapMs) + 5 + 100 + 2) << label;
      EXPECT_FALSE(run.threw) << label;
    }
  }
}

// Right Shift, an ending from outside, and a switch away from the user's
// session, at every millisecond of a loop: the loop ends then, nothing but
// releases follows, and no key stays down.
TEST(PlayerLoopTest, RightShiftOrAnEndingFromOutsideEndsALoopAtOnceAtAnyPoint) {
  const std::string macro = MacroOf("+A |350| +S |0| -A |310| -S");
  enum class Ending { RightShift, FromOutside, SessionAway };
  for (const PlayMode mode : {PlayMode::Repeat, PlayMode::Toggle}) {
    for (const Ending ending : {Ending::RightShift, Ending::FromOutside, Ending::SessionAway}) {
      for (double at = 0.5; at < 400; at += 1) {
        FakeRig rig;
        rig.Load();
        rig.fake.keyboard.readCostMicros = 10;
        rig.form.State().Mode(vk::F5) = mode;
        rig.Slot(vk::F5) = macro;
        rig.fake.keyboard.Hold(scan::F5, 0, 100000);
        if (ending == Ending::FromOutside)
          rig.fake.keyboard.AbortAt(at);
        else if (ending == Ending::SessionAway)
          rig.fake.keyboard.AwayAt(at);
        else
          rig.fake.keyboard.Hold(scan::RightShift, at, at + 5000);
        const char* const endingNames[] = {"right Shift", "ended", "session away"};
        const std::string label =
            std::string(endingNames[static_cast<int>(ending)]) + " at " + std::to_string(at) +
            " ms, mode " + std::to_string(static_cast<int>(mode));
        EXPECT_NO_THROW(rig.form.PlayKeys(vk::F5)) << label;
        EXPECT_TRUE(rig.fake.injector.KeysDown().empty()) << label;
        EXPECT_LE(rig.fake.clock.ElapsedMs(), static_cast<std::uint64_t>(at) + 2) << label;
        for (const InjectedKey& key : rig.fake.injector.events) {
          if (static_cast<double>(key.atMs) > at + 1) {
            EXPECT_NE(key.flags & kKeyEventKeyUp, 0u) << label << ": " << Sent(rig.fake.injector);
          }
        }
      }
    }
  }
}

TEST(PlayerLoopTest, ALoopNeverRunsAway) {
  struct Case {
    const char* name;
    std::string macro;
    std::int32_t minKeyTime;
    const char* sent;
    std::uint64_t endsByMs;
  };
  const Case cases[] = {
      {"an empty slot plays nothing, once", "", 40, "", 1},
      {"a slot of delays alone waits them out once", MacroOf("|500| |400|"), 40, "", 302},
      {"...also when they wait nothing", MacroOf("|100|"), 40, "", 1},
      {"stray bytes are no keys", "7x}", 0, "", 1},
  };
  for (const PlayMode mode : {PlayMode::Repeat, PlayMode::Toggle}) {
    for (const Case& c : cases) {
      const LoopRun run =
          PlayLoop(mode, c.macro, F5Held(0, 100000), c.minKeyTime);
      EXPECT_EQ(run.sent, c.sent) << c.name;
      EXPECT_LE(run.endMs, c.endsByMs) << c.name;
    }
  }
  // Keys without a wait, at a minimum key time of 0: pass after pass as
  // fast as they go, but right Shift ends them, and the window answers
  // the system between passes.
  const LoopRun fast = PlayLoop(PlayMode::Repeat, MacroOf("+A -A"), [](FakeRig& r) {
    r.fake.keyboard.Hold(scan::F5, 0, 100000);
    r.fake.keyboard.Hold(scan::RightShift, 20, 100);
  }, 0);
  EXPECT_GT(fast.presses, 100);
  EXPECT_LE(fast.endMs, 21u);
  EXPECT_GE(fast.answers, static_cast<std::uint64_t>(fast.presses - 1));
}

TEST(PlayerLoopTest, AnErrorEndsTheLoopWithEveryKeyLetGo) {
  // The keyboard fails in the third pass, in A's delay: A goes up at once.
  const LoopRun run = PlayLoop(PlayMode::Repeat, MacroOf("+S |400| +A |400| -A -S"),
                               [](FakeRig& r) {
                                 r.fake.keyboard.Hold(scan::F5, 0, 100000);
                                 r.fake.keyboard.readFails = [&r](std::uint64_t) {
                                   return r.fake.clock.micros >= 600'000;
                                 };
                               });
  EXPECT_TRUE(run.threw);
  EXPECT_EQ(run.presses, 3);
  EXPECT_EQ(run.sent.substr(run.sent.rfind('+')), "+A |20| -S -A") << run.sent;
}

}  // namespace
}  // namespace brondel
