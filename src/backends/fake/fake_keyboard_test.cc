#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/fake/fake_time.h"
#include "fuzz/fuzz_input.h"
#include "platform/system_error.h"

namespace brondel {
namespace {

TEST(FuzzFailurePatternTest, NextReadThatFailsIsTheFirstThatAnswersSo) {
  for (int pattern = 0; pattern < 256; ++pattern) {
    const auto p = static_cast<std::uint8_t>(pattern);
    for (std::uint64_t from = 0; from < 200; ++from) {
      for (const bool fails : {false, true}) {
        std::uint64_t expected = ~std::uint64_t{0};
        for (std::uint64_t n = from; n < from + 600; ++n) {
          if (fuzz::ReadFails(p, n) == fails) {
            expected = n;
            break;
          }
        }
        ASSERT_EQ(fuzz::NextReadThatFails(p, from, fails), expected)
            << "pattern " << pattern << " from " << from << " fails " << fails;
      }
    }
  }
}

class Pattern : public ReadFailures {
 public:
  explicit Pattern(std::uint8_t pattern) : pattern_(pattern) {}
  bool Fails(std::uint64_t number) override { return fuzz::ReadFails(pattern_, number); }
  std::uint64_t NextWith(std::uint64_t number, bool fails) override {
    return fuzz::NextReadThatFails(pattern_, number, fails);
  }

 private:
  std::uint8_t pattern_;
};

// One keyboard through a fixed round of waits and reads; everything it
// showed, in order.
struct Seen {
  std::vector<std::string> steps;
  std::uint64_t reads = 0;
  std::uint64_t skipped = 0;
  std::uint64_t micros = 0;
  bool aborted = false;
  bool operator==(const Seen&) const = default;
};

struct World {
  FakeSystem system;
  FakeClock clock;
  AbortRequest abort;
  FakeKeyboard keyboard{system, clock};
  World() { keyboard.abortRequest = &abort; }
};

Seen RunRound(const std::function<void(World&)>& arrange,
         const std::function<void(FakeKeyboard&)>& failures) {
  World world;
  FakeKeyboard& keyboard = world.keyboard;
  keyboard.Open(1);
  arrange(world);
  failures(keyboard);
  Seen seen;
  // The last two are taken as passed already, as the signed comparison of
  // tick counts has it.
  const std::uint32_t timeouts[] = {0, 1, 3, 17, 250, 40, 250, 9, 0x80000001u, 0xFFFFFFFFu};
  for (std::size_t round = 0; round < 40; ++round) {
    const std::uint32_t timeout = timeouts[round % std::size(timeouts)];
    const WaitEnd end = keyboard.WaitForChange(timeout);
    std::string step = std::to_string(static_cast<int>(end)) + "@" +
                       std::to_string(world.clock.micros) + "/" +
                       std::to_string(keyboard.reads) + " ";
    ScanCodeState state{};
    try {
      keyboard.Read(state);
      for (std::size_t key = 0; key < state.size(); ++key)
        if (state[key] != 0) step += std::to_string(key) + ",";
    } catch (const SystemError& error) {
      step += error.what();
    }
    if (round == 25) keyboard.Release();
    seen.steps.push_back(step);
  }
  seen.reads = keyboard.reads;
  seen.skipped = keyboard.skippedReads;
  seen.micros = world.clock.micros;
  seen.aborted = world.abort.Raised();
  return seen;
}

// A wait that knows the failures ahead skips runs of reads in one go; it
// must read at the very moments, and see what, a wait asking read by read
// does.
TEST(FakeKeyboardWaitTest, FailuresToldAheadWaitAsFailuresAskedReadByRead) {
  struct Case {
    const char* name;
    std::function<void(World&)> arrange;
  };
  const Case cases[] = {
      {"nothing scripted", [](World&) {}},
      {"keys moving",
       [](World& w) {
         w.keyboard.Hold(30, 3.5, 9);
         w.keyboard.Hold(31, 120.25, 400);
         w.keyboard.Down(42, 1000);
       }},
      {"exposures and an abort",
       [](World& w) {
         w.keyboard.Uncover(2);
         w.keyboard.Uncover(77.7);
         w.keyboard.Uncover(77.7);
         w.keyboard.AbortAt(300.5);
       }},
      {"slow reads", [](World& w) { w.keyboard.readCostMicros = 7'300; }},
      {"reads costing nothing", [](World& w) { w.keyboard.readCostMicros = 0; }},
      {"a counter about to wrap",
       [](World& w) {
         w.clock.base = 0xFFFFFF00u;
         w.clock.micros = 999;
         w.keyboard.Hold(30, 50, 60);
       }},
  };
  for (const Case& c : cases) {
    for (const int pattern : {0x00, 0x01, 0x10, 0x3F, 0xF0, 0x25, 0xFF}) {
      const auto p = static_cast<std::uint8_t>(pattern);
      Pattern told(p);
      const Seen ahead =
          RunRound(c.arrange, [&](FakeKeyboard& k) { k.readFailures = &told; });
      const Seen asked = RunRound(c.arrange, [&](FakeKeyboard& k) {
        k.readFails = [p](std::uint64_t n) { return fuzz::ReadFails(p, n); };
      });
      EXPECT_EQ(ahead, asked) << c.name << ", pattern " << pattern;
      if (pattern == 0) {
        const Seen none = RunRound(c.arrange, [](FakeKeyboard&) {});
        EXPECT_EQ(none, asked) << c.name;
      }
    }
  }
}

TEST(FakeKeyboardWaitTest, ALongWaitWithNothingDueEndsOnItsTick) {
  for (const std::uint32_t timeout : {0x7FFFFFFFu, 0x80000000u}) {
    World world;
    world.clock.base = 0xFFFFFFF0u;
    world.clock.micros = 123'456;
    world.keyboard.readCostMicros = 700;
    world.keyboard.Open(1);
    const std::uint32_t start = world.clock.Now();
    EXPECT_EQ(world.keyboard.WaitForChange(timeout), WaitEnd::TimedOut);
    EXPECT_EQ(world.clock.Now() - start, timeout);
    // The read before the tick began was the last one skipped.
    EXPECT_LT(world.clock.micros % 1000, 700u);
    EXPECT_EQ(world.keyboard.reads, world.keyboard.skippedReads);
    EXPECT_EQ(world.keyboard.reads, (world.clock.micros - 123'456) / 700);
  }
}

}  // namespace
}  // namespace brondel
