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
  // Ticks never nest, as in the toolkit windows; the boxes a tick raised
  // are shown once it is over (with FakeDialogs::whileOpen, ticks can run
  // while one is open).
  void Tick() {
    fake.clock.AdvanceMs(1);
    if (inTick) return;
    if (resting) {
      if (!fake.keyboard.KeyDownOrPending()) return;
      resting = false;
    }
    if (!fake.view.timerEnabled) return;
    inTick = true;
    form.Timer1_Timer();
    inTick = false;
    ++ticks;
    form.ShowHeldMessages();
    resting = restWhileIdle && fake.view.timerEnabled && form.TimerMayRest() &&
              !fake.keyboard.KeyDownOrPending();
  }
  void RunUntil(std::uint64_t ms) {
    while (fake.clock.ElapsedMs() < ms) Tick();
  }
  bool restWhileIdle = false;
  bool resting = false;
  bool inTick = false;
  std::uint64_t ticks = 0;
  TimerRest rest{form.State(), form.Keyboard()};

  std::string& Slot(int functionKey) {
    return form.State().Slot(static_cast<std::int16_t>(functionKey));
  }
};

}  // namespace brondel
