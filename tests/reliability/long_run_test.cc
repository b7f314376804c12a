// 10 000 recordings and playbacks in one run of the program, across the
// 32-bit tick counter's wrap: every slot holds what was typed, plays it
// back, and the program's memory stays flat. Allocations are counted by
// replacing the global operator new of this test binary.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "app/form_brondel.h"
#include "backends/fake/fake_platform.h"
#include "support/key_chart.h"

namespace {

std::atomic<long long> liveBlocks{0};
std::atomic<long long> liveBytes{0};

// Each block carries its size in front, so that frees can be counted in
// bytes without help from the allocator.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  ++liveBlocks;
  liveBytes += static_cast<long long>(size);
  return block + kHeader;
}

void Free(void* pointer) noexcept {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  --liveBlocks;
  liveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Free(pointer); }

namespace brondel {
namespace {

// A keyboard whose script is a fixed array, refilled for each round, so
// that the test's own bookkeeping allocates nothing as rounds go by.
class RoundKeyboard : public KeyboardSource {
 public:
  explicit RoundKeyboard(FakeClock& clock) : clock_(clock) {}
  void Open(NativeWindow) override {}
  void Release() override {}
  void Read(ScanCodeState& state) override {
    while (next_ < count_ && changes_[next_].atMicros <= clock_.micros) {
      keys_[static_cast<std::size_t>(changes_[next_].scan)] =
          changes_[next_].down ? 0x80 : 0;
      ++next_;
    }
    clock_.micros += 1000;
    state = keys_;
  }
  // Skips the reads that would find nothing, as FakeKeyboard does.
  WaitEnd WaitForChange(std::uint32_t timeoutMs) override {
    const std::uint32_t deadline = clock_.Now() + timeoutMs;
    while ((next_ >= count_ || changes_[next_].atMicros > clock_.micros) &&
           static_cast<std::int32_t>(clock_.Now() - deadline) < 0)
      clock_.micros += 1000;
    return WaitEnd::KeysMayHaveChanged;
  }
  void Clear() { count_ = next_ = 0; }
  // Changes must come in time order.
  void Change(int scan, std::uint64_t atMicros, bool down) {
    changes_.at(count_++) = {atMicros, scan, down};
  }

 private:
  struct Change_ {
    std::uint64_t atMicros;
    int scan;
    bool down;
  };
  FakeClock& clock_;
  std::array<Change_, 256> changes_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  ScanCodeState keys_{};
};

class LongRun {
 public:
  LongRun() {
    fake_.system.journaling = false;
    fake_.clock.base = 0xFFFFFFFFu - 700'000;  // wraps a fifth of the way in
    form_.Form_Load();
    fake_.view.slider = 0;
  }

  // One round: record `keyCount` key strokes into `slot`'s key, then play
  // them. Returns a failure text, empty when the round went right.
  std::string Round(int slot, std::uint32_t& seed, int keyCount) {
    const auto next = [&seed](std::uint32_t range) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % range;
    };
    const int fkey = kFunctionKeyScans[slot];
    const std::uint64_t t0 = (fake_.clock.micros / 1000 + 10) * 1000;
    const auto at = [t0](std::uint64_t ms) { return t0 + ms * 1000 + 500; };

    // Shift + the function key, then strokes at whole milliseconds plus a
    // half, one change per millisecond at most, then the key again.
    keyboard_.Clear();
    keyboard_.Change(scan::Shift, at(0), true);
    keyboard_.Change(fkey, at(0), true);
    keyboard_.Change(scan::Shift, at(5), false);
    keyboard_.Change(fkey, at(6), false);
    std::string expected;
    std::uint64_t ms = 20, last = 0;
    for (int i = 0; i < keyCount; ++i) {
      // From the key charts rather than the program's table.
      const ChartKey& key = RecordableChartKeys()[next(25)];
      for (const bool down : {true, false}) {
        keyboard_.Change(key.scan, at(ms), down);
        // The pass after a change reads it; delays are the differences
        // between those passes.
        if (!expected.empty()) {
          expected += '|';
          expected += std::to_string(ms - last);
          expected += '|';
        }
        expected += down ? '\x01' : '\x02';
        expected += static_cast<char>(key.virtualKey);
        last = ms;
        ms += 1 + next(8);
      }
    }
    keyboard_.Change(fkey, at(ms + 5), true);
    keyboard_.Change(fkey, at(ms + 10), false);
    // ...and once more, alone, to play it.
    keyboard_.Change(fkey, at(ms + 30), true);
    keyboard_.Change(fkey, at(ms + 35), false);
    const std::uint64_t playedAt = ms + 30;
    RunUntilMicros(at(ms + 40 + ms + 10));

    const std::string& recorded = form_.State().Macros[static_cast<std::size_t>(slot)];
    if (recorded != expected) return "slot " + std::to_string(slot) + " holds the wrong text";
    // Played: the same strokes, 20 injections each, none before the key.
    const auto& events = fake_.injector.events;
    std::size_t e = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] != '\x01' && expected[i] != '\x02') continue;
      if (e + 20 > events.size()) return "the playback stopped early";
      const bool release = expected[i] == '\x02';
      if (events[e].virtualKey != static_cast<std::uint8_t>(expected[i + 1]) ||
          ((events[e].flags & kKeyEventKeyUp) != 0) != release)
        return "the playback sent another key";
      if (e == 0 && events[e].atMs < t0 / 1000 + playedAt) return "played too soon";
      ++i;
      e += 20;
    }
    if (e != events.size()) return "the playback sent more than the slot";
    if (!fake_.injector.KeysDown().empty()) return "a key was left down";
    if (fake_.keyStates.ScrollLockEntryOn()) return "Scroll Lock stayed on";
    fake_.injector.events.clear();  // keeps its capacity
    return {};
  }

  std::uint32_t Tick() { return fake_.clock.Now(); }

 private:
  void RunUntilMicros(std::uint64_t micros) {
    while (fake_.clock.micros < micros) {
      fake_.clock.AdvanceMs(1);
      if (fake_.view.timerEnabled) form_.Timer1_Timer();
    }
  }

  FakePlatform fake_;
  RoundKeyboard keyboard_{fake_.clock};
  Platform platform_{keyboard_,      fake_.injector, fake_.clock,
                     fake_.keyStates, fake_.beeper,  fake_.dialogs,
                     fake_.windows,  fake_.programs, fake_.files,
                     fake_.registry, fake_.urls,     fake_.instanceLock,
                     fake_.userFiles, fake_.abort};
  FormBrondel form_{platform_, fake_.view};
};

TEST(LongRun, TenThousandRecordingsAndPlaybacksAcrossTheTickWrap) {
  LongRun run;
  std::uint32_t seed = 7;
  // Warm-up: each slot once at the longest round, so that every buffer has
  // reached the size it keeps.
  constexpr int kMostKeys = 30;
  for (int slot = 0; slot < 12; ++slot) ASSERT_EQ(run.Round(slot, seed, kMostKeys), "");
  const long long blocks = liveBlocks.load(), bytes = liveBytes.load();
  ASSERT_GT(blocks, 0) << "the counting operator new is in use";
  const std::uint32_t firstTick = run.Tick();

  bool wrapped = false;
  std::uint32_t lastTick = firstTick;
  for (int round = 12; round < 10'000; ++round) {
    const int keys = 1 + static_cast<int>((seed >> 4) % kMostKeys);
    const std::string failure = run.Round(round % 12, seed, keys);
    ASSERT_EQ(failure, "") << "round " << round;
    wrapped |= run.Tick() < lastTick;
    lastTick = run.Tick();
  }
  EXPECT_TRUE(wrapped) << "the tick counter passed 2^32";
  EXPECT_LE(liveBlocks.load(), blocks) << "live allocations grew";
  EXPECT_LE(liveBytes.load(), bytes) << "live bytes grew";
}

}  // namespace
}  // namespace brondel
