#pragma once

#include <cstdint>

namespace brondel {

// Milliseconds since some fixed moment, as a 32-bit counter that wraps. The
// source must really move in 1 ms steps.
class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual std::uint32_t Now() = 0;
};

}  // namespace brondel
