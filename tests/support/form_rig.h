#pragma once

#include <cstdint>
#include <string>

#include "app/form_brondel.h"
#include "app/timer_rest.h"
#include "backends/fake/fake_platform.h"

namespace brondel {

// The window logic on the simulated platform, with the timer driven by hand.
struct FakeRig {
  FakePlatform fake;
  FormBrondel form{fake.AsPlatform(), fake.view};

  // Loads the window as the toolkit would and forgets what start-up did.
  void Load() {
    form.Form_Load();
    fake.system.journal.clear();
  }
  // One timer period, then the tick if the timer is on. With
  // `restWhileIdle`, the timer rests as the windows let it: after a tick
  // that the logic allows (TimerMayRest) while the keyboard shows nothing
  // down or due, until a key changes.
  void Tick() {
    fake.clock.AdvanceMs(1);
    if (resting) {
      if (!fake.keyboard.KeyDownOrPending()) return;
      resting = false;
    }
    if (!fake.view.timerEnabled) return;
    form.Timer1_Timer();
    ++ticks;
    resting = restWhileIdle && fake.view.timerEnabled && form.TimerMayRest() &&
              !fake.keyboard.KeyDownOrPending();
  }
  void RunUntil(std::uint64_t ms) {
    while (fake.clock.ElapsedMs() < ms) Tick();
  }
  bool restWhileIdle = false;
  bool resting = false;
  std::uint64_t ticks = 0;
  TimerRest rest{form.State(), form.Keyboard()};

  std::string& Slot(int functionKey) {
    return form.State().Slot(static_cast<std::int16_t>(functionKey));
  }
};

}  // namespace brondel
