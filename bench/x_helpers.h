#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Microseconds of CLOCK_MONOTONIC, the clock every figure is taken on.
std::int64_t NowMicros();
void SleepUntilMicros(std::int64_t deadline);

// One key event as the stand-in emulator received it.
struct Received {
  std::int64_t atMicros;
  unsigned keycode;
  bool press;
  // The X server's own stamp, in whole milliseconds: when it took the
  // event, before any client woke up to read it.
  unsigned long serverMs;
};

// A stand-in emulator: a window titled like the emulator's, given the focus,
// that stamps every key event it receives. Runs on its own thread and its
// own X connection.
class StandIn {
 public:
  StandIn();
  ~StandIn();
  void Focus();
  std::vector<Received> Take();
  void Clear() { (void)Take(); }

 private:
  void Run();
  Display* display_ = nullptr;
  Window window_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Received> received_;
  std::thread thread_;
};

// Injects the user's keys with XTest, each on a deadline.
class Driver {
 public:
  Driver();
  ~Driver();
  // Presses or releases the key with this keysym; returns the moment the
  // server has taken the event (after a sync).
  std::int64_t Key(unsigned long keysym, bool press);
  unsigned KeyCodeOf(unsigned long keysym);

 private:
  Display* display_ = nullptr;
};

// CPU seconds (user + system) a process has used, from /proc.
double CpuSeconds(int pid);
// The peak resident memory of a process in KiB.
long PeakMemoryKiB(int pid);
// The X server's process, which scripts/bench names in
// BRONDEL_BENCH_XVFB_PID; 0, after a message, where it is not named.
int XServerPid();

struct Stats {
  double median = 0, p95 = 0, max = 0;
  std::size_t runs = 0;
};
Stats Summarize(std::vector<double> values);

}  // namespace bench
