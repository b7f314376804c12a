#pragma once

#include <cstdint>

#include "platform/tick_clock.h"

namespace brondel {

// Milliseconds from the performance counter, whose steps do not follow the
// system timer's resolution.
// NOTE: GetTickCount moves in 10-16 ms steps (16 ms under Wine), too coarse
// for the recorded delays; timeGetTime moves in steps of the timer
// resolution, which Windows 11 may drop to 15.6 ms for a program whose
// windows are covered, as Brondel's is behind a maximized emulator.
class Win32TickClock : public TickClock {
 public:
  Win32TickClock();
  ~Win32TickClock() override;
  Win32TickClock(const Win32TickClock&) = delete;
  Win32TickClock& operator=(const Win32TickClock&) = delete;

  std::uint32_t Now() override;

  // Whether the system let the process keep its 1 ms timer resolution
  // while its windows are hidden (Windows 11); false where the call is
  // missing, as under Wine and before Windows 10.
  bool KeepsTimerResolution() const { return keepsResolution_; }

 private:
  bool periodSet_ = false;
  bool keepsResolution_ = false;
  std::int64_t frequency_ = 0;  // performance counter ticks per second
};

}  // namespace brondel
