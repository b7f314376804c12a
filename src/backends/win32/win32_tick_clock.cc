#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_tick_clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace brondel {

namespace {

// From processthreadsapi.h; looked up at run time, as the call is missing
// before Windows 8 and the exe still starts there.
struct PowerThrottlingState {
  ULONG version;
  ULONG controlMask;
  ULONG stateMask;
};
constexpr int kProcessPowerThrottling = 4;  // PROCESS_INFORMATION_CLASS
constexpr ULONG kThrottlingCurrentVersion = 1;
constexpr ULONG kThrottlingExecutionSpeed = 0x1;
constexpr ULONG kThrottlingIgnoreTimerResolution = 0x4;
using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

// NOTE: Windows 11 drops the timer resolution of a process whose windows
// are hidden, minimized or covered to 15.6 ms, whatever timeBeginPeriod
// asked, unless the process opts out. Waits would then end up to 15 ms
// late. Wine 8 lacks the call (or fails it): nothing to opt out of there.
bool OptOutOfTimerThrottling() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return false;
  const auto set = reinterpret_cast<SetProcessInformationFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessInformation")));
  if (set == nullptr) return false;
  // Control the flags, state off: never throttle the timer resolution, and
  // never run the covered program in efficiency mode (EcoQoS), slower and
  // on the slow cores, which delays every wake-up.
  PowerThrottlingState state{kThrottlingCurrentVersion,
                             kThrottlingExecutionSpeed | kThrottlingIgnoreTimerResolution, 0};
  return set(GetCurrentProcess(), kProcessPowerThrottling, &state,
             sizeof state) != FALSE;
}

}  // namespace

Win32TickClock::Win32TickClock()
    // The message loop's and the waits' timeouts still follow the timer
    // resolution: ask for 1 ms.
    : periodSet_(timeBeginPeriod(1) == TIMERR_NOERROR),
      keepsResolution_(OptOutOfTimerThrottling()) {
  LARGE_INTEGER frequency{};
  // Never fails since Windows XP.
  QueryPerformanceFrequency(&frequency);
  frequency_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1000;
}

Win32TickClock::~Win32TickClock() {
  if (periodSet_) timeEndPeriod(1);
}

std::uint32_t Win32TickClock::Now() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart: count * 1000 could overflow.
  const std::int64_t seconds = count.QuadPart / frequency_;
  const std::int64_t rest = count.QuadPart % frequency_;
  return static_cast<std::uint32_t>(seconds * 1000 + rest * 1000 / frequency_);
}

}  // namespace brondel
