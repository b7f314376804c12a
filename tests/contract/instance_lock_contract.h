#pragma once

// What every InstanceLock must do: one copy of the program holds it, the
// others are refused while that copy runs, and it is free again once that
// copy ends, however it ends.
//
//   struct SomeInstanceLockWorld {
//     static constexpr const char* kName;
//     // This copy's lock, made anew (the one every copy of the user shares).
//     std::unique_ptr<InstanceLock> NewLock();
//     // Another copy of the program starts and takes the lock, or ends
//     // without a word (killed outright).
//     void OtherCopyStarts();
//     void OtherCopyIsKilled();
//     // Whether a copy starting now would get the lock (it lets it go again).
//     bool OtherCopyWouldGetIt();
//   };
//
// Each build runs it over the simulated world and its backend's with
// INSTANTIATE_CONTRACTS (contracts.h).

#include <gtest/gtest.h>

#include <memory>

#include "platform/instance_lock.h"

namespace brondel {

template <typename World>
class InstanceLockContract : public ::testing::Test {
 protected:
  World world_;
};

TYPED_TEST_SUITE_P(InstanceLockContract);

TYPED_TEST_P(InstanceLockContract, TheFirstCopyHoldsItUntilItEnds) {
  auto& world = this->world_;
  EXPECT_TRUE(world.OtherCopyWouldGetIt()) << "nobody holds it at first";
  auto lock = world.NewLock();
  ASSERT_TRUE(lock->TryAcquire());
  EXPECT_FALSE(world.OtherCopyWouldGetIt());
  EXPECT_FALSE(world.OtherCopyWouldGetIt()) << "a refused copy takes nothing";
  lock.reset();
  EXPECT_TRUE(world.OtherCopyWouldGetIt());
}

TYPED_TEST_P(InstanceLockContract, AnotherCopyHoldsItUntilItIsKilled) {
  auto& world = this->world_;
  world.OtherCopyStarts();
  EXPECT_FALSE(world.NewLock()->TryAcquire());
  EXPECT_FALSE(world.NewLock()->TryAcquire()) << "asking twice changes nothing";
  world.OtherCopyIsKilled();
  auto lock = world.NewLock();
  EXPECT_TRUE(lock->TryAcquire());
}

REGISTER_TYPED_TEST_SUITE_P(InstanceLockContract, TheFirstCopyHoldsItUntilItEnds,
                            AnotherCopyHoldsItUntilItIsKilled);

}  // namespace brondel
