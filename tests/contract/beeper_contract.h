#pragma once

// What every Beeper must do: ring the system's bell once for each beep,
// and return without waiting for the sound (a recording starts right after
// its beep).
//
//   struct SomeBeeperWorld {
//     static constexpr const char* kName;
//     Beeper& beeper();
//     // Waits a moment for the bell to have rung `count` times since the
//     // world began; true when it did. Nothing where the system does not
//     // tell (a sound card's output is no one's to read back).
//     std::optional<bool> RangTimes(int count);
//   };

#include <gtest/gtest.h>

#include <optional>

#include "platform/beeper.h"

namespace brondel {

template <typename World>
class BeeperContract : public ::testing::Test {
 protected:
  World world_;
};

TYPED_TEST_SUITE_P(BeeperContract);

TYPED_TEST_P(BeeperContract, EachBeepRingsTheBellOnce) {
  this->world_.beeper().Beep();
  this->world_.beeper().Beep();
  const std::optional<bool> rang = this->world_.RangTimes(2);
  if (!rang) GTEST_SKIP() << "the system does not tell when its bell rings";
  EXPECT_TRUE(*rang);
}

REGISTER_TYPED_TEST_SUITE_P(BeeperContract, EachBeepRingsTheBellOnce);

}  // namespace brondel
