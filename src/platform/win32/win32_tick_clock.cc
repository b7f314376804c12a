#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "platform/win32/win32_tick_clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace brondel {

Win32TickClock::Win32TickClock()
    : periodSet_(timeBeginPeriod(1) == TIMERR_NOERROR) {}

Win32TickClock::~Win32TickClock() {
  if (periodSet_) timeEndPeriod(1);
}

std::uint32_t Win32TickClock::Now() { return timeGetTime(); }

}  // namespace brondel
