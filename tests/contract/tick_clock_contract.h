#pragma once

// What every TickClock must do: count milliseconds in steps of one (a
// counter that moves by the system timer's 10-16 ms would make every
// recorded delay a multiple of it), never backwards but across its wrap.
//
//   struct SomeTickClockWorld {
//     static constexpr const char* kName;
//     TickClock& clock();
//     // Lets a little time pass: nothing for a real clock, which moves by
//     // itself; a simulated one is moved on by less than a millisecond.
//     void LetTimePass();
//   };

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/tick_clock.h"

namespace brondel {

template <typename World>
class TickClockContract : public ::testing::Test {
 protected:
  World world_;
};

TYPED_TEST_SUITE_P(TickClockContract);

// Watches the counter change a few dozen times, and on until it steps by a
// single millisecond, for at most some two thousand changes. Steps longer
// than one only tell that the thread was not running, as on a loaded
// machine; a step back would be a jump of nearly 2^32.
TYPED_TEST_P(TickClockContract, MovesForwardInMillisecondSteps) {
  TickClock& clock = this->world_.clock();
  std::uint32_t last = clock.Now();
  int steps = 0;
  std::uint32_t smallest = 0xFFFFFFFFu;
  while (steps < 40 || (smallest != 1u && steps < 2000)) {
    this->world_.LetTimePass();
    const std::uint32_t now = clock.Now();
    if (now == last) continue;
    EXPECT_LT(now - last, 0x80000000u) << "the counter went back";
    smallest = std::min(smallest, now - last);
    ++steps;
    last = now;
  }
  EXPECT_EQ(smallest, 1u);
}

REGISTER_TYPED_TEST_SUITE_P(TickClockContract, MovesForwardInMillisecondSteps);

}  // namespace brondel
