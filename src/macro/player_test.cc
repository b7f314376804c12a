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

#include "app/form_rig.h"
#include "fuzz/fuzz_input.h"
#include "input/key_tables.h"
#include "input/scroll_lock.h"
#include "macro/macro_format.h"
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
    // The recorded timing as it stands; MinKeyTimeTest covers the bounds.
    rig.form.State().MinKeyTime = 0;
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
    local.form.State().MinKeyTime = 0;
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
    local.form.State().MinKeyTime = 0;
    local.Slot(116) = c.macro;
    c.arrange(local);
    EXPECT_ANY_THROW(local.form.PlayKeys(116)) << c.name;
    std::size_t presses = 0;
    for (const InjectedKey& key : local.fake.injector.events)
      if ((key.flags & kUp) == 0) ++presses;
    EXPECT_EQ(presses, c.pressesSent) << c.name;
    EXPECT_TRUE(local.fake.injector.KeysDown().empty()) << c.name;
    EXPECT_FALSE(local.fake.keyStates.ScrollLockEntryOn()) << c.name;
  }
}

TEST_F(PlayerTest, EmptySlotAndBadTriggerOnlySwitchTheLightOff) {
  rig.fake.keyStates.table[145] = 1;
  Play("");
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());

  rig.fake.keyStates.table[145] = 1;
  EXPECT_THROW(rig.form.PlayKeys(124), std::out_of_range);
  EXPECT_THROW(rig.form.PlayKeys(111), std::out_of_range);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(rig.fake.keyStates.ScrollLockEntryOn());
}

TEST_F(PlayerTest, StrayCharactersAreSkippedOneByOne) {
  Play("7x\x01" "A9q\x02" "A}");
  EXPECT_EQ(Sent(), Join({Twenty(65, 30, 0, 0), Twenty(65, 30, kUp, 0)}));
}

// --- the minimum key time ---

// The sent events as "+A@0 -A@40": each group of 20 injections as its key
// character, press or release, and the tick of its first injection.
std::string Timeline(const std::vector<InjectedKey>& sent) {
  std::string text;
  for (std::size_t i = 0; i < sent.size(); i += kInjectionsPerEvent) {
    if (!text.empty()) text += ' ';
    text += (sent[i].flags & kUp) != 0 ? '-' : '+';
    text += static_cast<char>(sent[i].virtualKey);
    text += '@' + std::to_string(sent[i].atMs);
  }
  return text;
}

// A playback on a fresh rig: the slot of F5 with the timing slider at
// `adjust` and the tick counter starting at `base`.
std::string PlayTimeline(const std::string& macro, std::int16_t adjust,
                         std::int32_t minKeyTime, std::uint32_t base = 0,
                         double rightShiftAt = -1) {
  FakeRig rig;
  rig.Load();
  rig.fake.keyboard.readCostMicros = 10;
  rig.fake.clock.base = base;
  if (rightShiftAt >= 0)
    rig.fake.keyboard.Hold(kScanRightShift, rightShiftAt, rightShiftAt + 5000);
  rig.form.State().MinKeyTime = minKeyTime;
  rig.Slot(116) = macro;
  rig.fake.view.slider = adjust;
  rig.form.PlayKeys(116);
  EXPECT_TRUE(rig.fake.injector.KeysDown().empty()) << macro;
  return Timeline(rig.fake.injector.events);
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
       "\x01" "A|120|\x02" "A", 300, 40, 0, "+A@0 -A@40"},
      {"...and not at 0, where it is as recorded",
       "\x01" "A|120|\x02" "A", 300, 0, 0, "+A@0 -A@0"},
      {"a long hold needs no bound", "\x01" "A|500|\x02" "A", 300, 40, 0,
       "+A@0 -A@200"},
      {"one key tapped twice with no gap: up the minimum time too",
       "\x01" "A|50|\x02" "A|0|\x01" "A|50|\x02" "A", 300, 40, 0,
       "+A@0 -A@40 +A@80 -A@120"},
      {"only the press waits when the hold was long enough",
       "\x01" "A|360|\x02" "A|310|\x01" "A|360|\x02" "A", 300, 40, 0,
       "+A@0 -A@60 +A@100 -A@160"},
      {"a chord released together: the gap between keys does not grow",
       "\x01" "A|0|\x01" "S|0|\x02" "A|0|\x02" "S", 300, 40, 0,
       "+A@0 +S@0 -A@40 -S@40"},
      {"each key counts from its own press",
       "\x01" "A|320|\x01" "S|0|\x02" "A|0|\x02" "S", 300, 40, 0,
       "+A@0 +S@20 -A@40 -S@60"},
      {"a bound moves everything after it; the next delay counts from there",
       "\x01" "A|310|\x02" "A|350|\x01" "S|300|\x02" "S", 300, 40, 0,
       "+A@0 -A@40 +S@90 -S@130"},
      {"events of other keys pass while one key waits for nothing",
       "\x01" "A\x01" "S|330|\x02" "S|330|\x02" "A", 300, 40, 0,
       "+A@0 +S@0 -S@40 -A@70"},
      {"the releases at a macro's end keep the minimum too",
       "\x01" "A|10|\x01" "S", 0, 40, 0, "+A@0 +S@10 -A@40 -S@50"},
      {"the longest setting", "\x01" "A\x02" "A", 300, 1000, 0,
       "+A@0 -A@1000"},
      {"across the passage of the counter past 2^32",
       "\x01" "A|0|\x02" "A|0|\x01" "A", 0, 40, 0xFFFFFFE0u,
       "+A@0 -A@40 +A@80 -A@120"},
      {"and past 2^31", "\x01" "A\x02" "A", 0, 40, 0x7FFFFFF0u,
       "+A@0 -A@40"},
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
       "\x01" "A\x01" "S\x02" "A\x01" "D\x02" "S", 20,
       "+A@0 +S@0 -A@20 -S@20"},
      {"waiting to press A again", "\x01" "A|340|\x02" "A\x01" "A\x02" "A", 60,
       "+A@0 -A@40"},
      {"waiting in the releases at the macro's end", "\x01" "A\x01" "S", 20,
       "+A@0 +S@0 -A@20 -S@20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayTimeline(c.macro, 300, 40, 0, c.rightShiftAt), c.expected)
        << c.name;
}

TEST_F(MinKeyTimeTest, CountsFromWhenTheSystemTookTheEvent) {
  // A busy X server takes each event 5 ms after it was sent: the release
  // still comes 40 ms after the server took the press.
  rig.form.State().MinKeyTime = 40;
  rig.fake.injector.deliveryMicros = 5000;
  Play("\x01" "A\x02" "A|300|\x01" "A");
  EXPECT_EQ(Timeline(Sent()), "+A@0 -A@45 +A@90 -A@135");
}

TEST_F(MinKeyTimeTest, AnErrorInABoundWaitReleasesAtOnce) {
  rig.form.State().MinKeyTime = 40;
  rig.fake.keyboard.readFails = [](std::uint64_t number) { return number > 100; };
  rig.Slot(116) = "\x01" "A\x01" "S\x02" "A\x02" "S";
  EXPECT_THROW(rig.form.PlayKeys(116), SystemError);
  // 100 reads of 10 us each: the read that fails comes 1 ms into the wait.
  EXPECT_EQ(Timeline(Sent()), "+A@0 +S@0 -A@1 -S@1");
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
    const std::string slot = bytes.substr(fuzz::kPlaybackHeader);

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
        r->Slot(116) = slot;
        if (shiftAt >= 0) r->fake.keyboard.Hold(kScanRightShift, shiftAt, shiftAt + 5);
      }
      bool playedThrew = false;
      bool referenceThrew = false;
      try {
        played.form.PlayKeys(116);
      } catch (...) {
        playedThrew = true;
      }
      MacroContext context{reference.form.State(), reference.form.Keyboard(),
                           reference.fake.keyStates, reference.fake.clock,
                           reference.fake.injector, reference.fake.beeper,
                           reference.fake.view};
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
    rig.form.PlayKeys(116);
  } catch (...) {
    threw = true;
  }
  const FakeKeyboard& keyboard = rig.fake.keyboard;
  if (realReads != nullptr) *realReads = keyboard.reads - keyboard.skippedReads;
  if (paints != nullptr) *paints = rig.fake.view.paints;
  return {rig.fake.injector.events, rig.fake.clock.micros, keyboard.reads, threw};
}

TEST(PlayerWaitTest, WaitingSendsWhatPollingWithoutPauseSendsOnTheSameTicks) {
  struct Case {
    const char* name;
    std::function<void(FakeRig&)> arrange;
  };
  const Case cases[] = {
      {"a delay", [](FakeRig& r) { r.Slot(116) = "\x01" "A|500|\x02" "A"; }},
      {"delays of a tick, of none and of 10 s",
       [](FakeRig& r) {
         r.Slot(116) = "\x01" "A|301|\x02" "A|300|\x01" "S|10300|\x02" "S";
       }},
      {"minimum key time: a tap held 40 ms and kept up 40 ms",
       [](FakeRig& r) {
         r.form.State().MinKeyTime = 40;
         r.fake.injector.deliveryMicros = 700;
         r.Slot(116) = "\x01" "A|310|\x02" "A|305|\x01" "A\x02" "A";
       }},
      {"right Shift in the middle of a delay",
       [](FakeRig& r) {
         r.fake.keyboard.Hold(kScanRightShift, 123.4, 200);
         r.Slot(116) = "\x01" "A|800|\x02" "A|50|\x01" "S";
       }},
      {"right Shift in a minimum key time wait",
       [](FakeRig& r) {
         r.form.State().MinKeyTime = 200;
         r.fake.keyboard.Hold(kScanRightShift, 150.5, 300);
         r.Slot(116) = "\x01" "A\x02" "A\x01" "S";
       }},
      {"other keys moving during a delay",
       [](FakeRig& r) {
         r.fake.keyboard.Hold(30, 20, 40);
         r.fake.keyboard.Hold(42, 60.25, 80);
         r.Slot(116) = "\x01" "A|400|\x02" "A";
       }},
      {"a delay across the counter's passage to negative values and 2^32",
       [](FakeRig& r) {
         r.fake.clock.base = 0x7FFFFFF0u;
         r.Slot(116) = "\x01" "A|400|\x02" "A";
       }},
      {"a delay across 2^32",
       [](FakeRig& r) {
         r.fake.clock.base = 0xFFFFFFF0u;
         r.Slot(116) = "\x01" "A|5300|\x02" "A";
       }},
      {"the keyboard fails in the middle of a delay",
       [](FakeRig& r) {
         r.fake.keyboard.readFails = [&r](std::uint64_t) {
           return r.fake.clock.micros >= 77'777;
         };
         r.Slot(116) = "\x01" "A|500|\x02" "A";
       }},
      {"the window uncovered during a delay",
       [](FakeRig& r) {
         r.fake.keyboard.Uncover(100);
         r.Slot(116) = "\x01" "A|500|\x02" "A";
       }},
  };
  for (const Case& c : cases) {
    std::uint64_t pollingReads = 0, waitingReads = 0;
    const Played polling = PlayWith(c.arrange, true, &pollingReads);
    const Played waiting = PlayWith(c.arrange, false, &waitingReads);
    EXPECT_EQ(waiting, polling) << c.name << ": " << Timeline(waiting.sent) << " against "
                                << Timeline(polling.sent);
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
        r.Slot(116) = "\x01" "A|10300|\x02" "A";
      },
      false, &reads, &paints);
  EXPECT_EQ(Timeline(played.sent), "+A@0 -A@10000");
  EXPECT_EQ(paints, 2);
  // Polling, 10 s of reads of 10 us would be a million; asleep, a read per
  // wake-up (two exposures, one a second at most) and the last two ticks.
  EXPECT_LT(reads, 300u);
}

}  // namespace
}  // namespace brondel
