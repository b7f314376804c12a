#include "support/fail_each_call.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace brondel {

int FailEachCallInTurn(const char* what, const RigStep& setup, const RigStep& action,
                       const RigCheck& check) {
  auto clean = std::make_unique<FakeRig>();
  setup(*clean);
  const int before = clean->fake.system.calls;
  EXPECT_NO_THROW(action(*clean)) << what;
  const int count = clean->fake.system.calls - before;
  check(*clean, *clean, "");
  for (int k = 1; k <= count; ++k) {
    auto rig = std::make_unique<FakeRig>();
    setup(*rig);
    rig->fake.system.failAt = rig->fake.system.calls + k;
    EXPECT_NO_THROW(action(*rig)) << what << ", failing call " << k;
    const std::string failed = rig->fake.system.lastFailure;
    SCOPED_TRACE(std::string(what) + ", failing call " + std::to_string(k) +
                 " (" + failed + ")");
    EXPECT_EQ(rig->fake.system.failures, 1) << "the scheduled failure hit";
    check(*rig, *clean, failed);
  }
  std::printf("[ fault    ] %s: %d calls failed in turn\n", what, count);
  return count;
}

}  // namespace brondel
