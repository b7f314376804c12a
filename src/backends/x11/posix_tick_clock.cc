#include "backends/x11/posix_tick_clock.h"

#include <time.h>

namespace brondel {

std::uint32_t PosixTickClock::Now() {
  timespec now{};
  // CLOCK_MONOTONIC cannot fail with a valid pointer.
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

}  // namespace brondel
