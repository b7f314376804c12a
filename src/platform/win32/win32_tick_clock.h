#pragma once

#include "platform/tick_clock.h"

namespace brondel {

// Milliseconds from timeGetTime with the system timer at 1 ms.
// NOTE: GetTickCount moves in 10-16 ms steps (16 ms under Wine), too coarse
// for the recorded delays.
class Win32TickClock : public TickClock {
 public:
  Win32TickClock();
  ~Win32TickClock() override;
  Win32TickClock(const Win32TickClock&) = delete;
  Win32TickClock& operator=(const Win32TickClock&) = delete;

  std::uint32_t Now() override;

 private:
  bool periodSet_ = false;
};

}  // namespace brondel
