#pragma once

#include "platform/tick_clock.h"

namespace brondel {

// CLOCK_MONOTONIC in milliseconds, cut to 32 bits: it moves in real 1 ms
// steps and never jumps with the wall clock.
class PosixTickClock : public TickClock {
 public:
  std::uint32_t Now() override;
};

}  // namespace brondel
