#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form_rig.h"

namespace brondel::reliability {

// Scan codes the tests press.
constexpr int kA = 30, kS = 31, kD = 32, kW = 17, kShift = 42, kRightShift = 54,
              kF5 = 63, kUp = 200, kEnter = 28;

// The injected events as text, one token per run of identical injections:
// "+A" a press, "-A" a release of the key with that code, with "x7" after
// it when the run is not the 20 injections of one event.
inline std::string Events(const FakeInjector& injector) {
  std::string text;
  const auto& events = injector.events;
  for (std::size_t i = 0; i < events.size();) {
    std::size_t run = 1;
    while (i + run < events.size() && events[i + run] == events[i]) ++run;
    // Runs of one event each 20 long; longer runs are the same event again.
    const std::size_t take = run >= 20 ? 20 : run;
    if (!text.empty()) text += ' ';
    text += (events[i].flags & kKeyEventKeyUp) ? '-' : '+';
    const auto key = static_cast<char>(events[i].virtualKey);
    if (key >= ' ' && key <= '~') {
      text += key;
    } else {
      text += '#';
      text += std::to_string(events[i].virtualKey);
    }
    if (take != 20) {
      text += 'x';
      text += std::to_string(take);
    }
    i += take;
  }
  return text;
}

// The events of a slot as the writer spells them, delays left out: the same
// tokens as Events().
inline std::string SlotEvents(const std::string& slot) {
  std::string text;
  for (std::size_t i = 0; i < slot.size(); ++i) {
    if (slot[i] != '\x01' && slot[i] != '\x02') continue;
    if (i + 1 >= slot.size()) break;
    if (!text.empty()) text += ' ';
    text += slot[i] == '\x01' ? '+' : '-';
    text += slot[i + 1];
    ++i;
  }
  return text;
}

using RigStep = std::function<void(FakeRig&)>;
// Sees each run: the rig after the action, the clean run's rig, and the
// name of the call made to fail ("" for the clean run itself).
using RigCheck =
    std::function<void(FakeRig& rig, FakeRig& clean, const std::string& failed)>;

// Runs `setup` then `action` once with nothing failing, to count the
// fallible calls the action makes, then once more for each of them with
// that call failing. Every run must not throw and must pass `check`.
// Returns the number of calls failed in turn.
inline int FailEachCallInTurn(const char* what, const RigStep& setup,
                              const RigStep& action, const RigCheck& check) {
  auto clean = std::make_unique<FakeRig>();
  setup(*clean);
  const int before = clean->fake.system.calls;
  EXPECT_NO_THROW(action(*clean)) << what;
  const int count = clean->fake.system.calls - before;
  check(*clean, *clean, "");
  for (int k = 1; k <= count; ++k) {
    auto rig = std::make_unique<FakeRig>();
    setup(*rig);
    rig->fake.system.failAt = rig->fake.system.calls + k;
    EXPECT_NO_THROW(action(*rig)) << what << ", failing call " << k;
    const std::string failed = rig->fake.system.lastFailure;
    SCOPED_TRACE(std::string(what) + ", failing call " + std::to_string(k) +
                 " (" + failed + ")");
    EXPECT_EQ(rig->fake.system.failures, 1) << "the scheduled failure hit";
    check(*rig, *clean, failed);
  }
  std::printf("[ fault    ] %s: %d calls failed in turn\n", what, count);
  return count;
}

}  // namespace brondel::reliability
