// Figures of the real program: hotkey latency, CPU at rest, while recording
// and while playing, and its peak memory.
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench.h"
#include "x_helpers.h"

extern char** environ;

namespace bench {

namespace {

struct Cost {
  double program;
  double server;
};

// CPU seconds per wall second of the program and of the X server while
// `work` runs.
template <typename Work>
Cost Measure(int pid, int xPid, Work&& work) {
  const double p0 = CpuSeconds(pid), x0 = CpuSeconds(xPid);
  const std::int64_t t0 = NowMicros();
  work();
  const double seconds = static_cast<double>(NowMicros() - t0) / 1e6;
  return {(CpuSeconds(pid) - p0) / seconds, (CpuSeconds(xPid) - x0) / seconds};
}

void Tap(Driver& driver, unsigned long keysym, int holdMs) {
  driver.Key(keysym, true);
  SleepUntilMicros(NowMicros() + holdMs * 1000);
  driver.Key(keysym, false);
}

// Shift+F-key, then `typing`, then the F-key again.
template <typename Typing>
void Record(Driver& driver, unsigned long fkey, Typing&& typing) {
  driver.Key(XK_Shift_L, true);
  driver.Key(fkey, true);
  SleepUntilMicros(NowMicros() + 50000);
  driver.Key(fkey, false);
  driver.Key(XK_Shift_L, false);
  SleepUntilMicros(NowMicros() + 100000);
  typing();
  Tap(driver, fkey, 30);
  SleepUntilMicros(NowMicros() + 200000);
}

}  // namespace

int RunLive(Report& report, const std::string& program, int idleSeconds) {
  StandIn standIn;
  Driver driver;
  pid_t pid = 0;
  char* args[] = {const_cast<char*>(program.c_str()), nullptr};
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ) != 0) {
    std::fprintf(stderr, "live: cannot start %s\n", program.c_str());
    return 1;
  }
  SleepUntilMicros(NowMicros() + 2000000);
  standIn.Focus();
  const int xPid = FindPid("Xvfb");

  const Cost idle = Measure(pid, xPid, [&] {
    SleepUntilMicros(NowMicros() + static_cast<std::int64_t>(idleSeconds) * 1000000);
  });
  report.Row("idle (" + std::to_string(idleSeconds) + " s): Brondel CPU, % of a core", Single(100 * idle.program));
  report.Row("idle: X server CPU, % of a core", Single(100 * idle.server));

  // A 10 s recording into F5: A held 1 s, then 1 s up, five times. Played
  // back at the slider's 300, its nine delays last 700 ms each.
  const Cost recording = Measure(pid, xPid, [&] {
    Record(driver, XK_F5, [&] {
      for (int i = 0; i < 5; ++i) {
        Tap(driver, XK_a, 1000);
        SleepUntilMicros(NowMicros() + 1000000);
      }
    });
  });
  report.Row("recording (10 s): Brondel CPU, % of a core", Single(100 * recording.program));
  report.Row("recording: X server CPU, % of a core", Single(100 * recording.server));
  standIn.Clear();
  const Cost playback = Measure(pid, xPid, [&] {
    Tap(driver, XK_F5, 30);
    SleepUntilMicros(NowMicros() + 6500000);
  });
  const std::size_t delivered = standIn.Take().size();
  report.Row("playback (6.5 s): Brondel CPU, % of a core", Single(100 * playback.program));
  report.Row("playback: X server CPU, % of a core", Single(100 * playback.server));
  report.Note("the playback of five A taps delivered " + std::to_string(delivered) +
              " key events (F5 included) to the stand-in");

  // Hotkey latency: F6 holds one A tap; the time from the driver's F6
  // press to the stand-in's first A.
  Record(driver, XK_F6, [&] { Tap(driver, XK_a, 20); });
  std::mt19937 random(3);
  std::vector<double> latencies;
  for (int trial = 0; trial < 60; ++trial) {
    standIn.Clear();
    const std::int64_t pressed = driver.Key(XK_F6, true);
    std::int64_t first = 0;
    while (first == 0 && NowMicros() - pressed < 1000000) {
      for (const Received& r : standIn.Take())
        if (r.press && r.keycode == driver.KeyCodeOf(XK_a) && first == 0) first = r.atMicros;
      if (first == 0) SleepUntilMicros(NowMicros() + 100);
    }
    driver.Key(XK_F6, false);
    if (first != 0) latencies.push_back(static_cast<double>(first - pressed) / 1000.0);
    SleepUntilMicros(NowMicros() + 100000 + static_cast<std::int64_t>(random() % 7000));
  }
  report.Row("hotkey latency: F-key press to first injected press, ms", Summarize(latencies));
  report.Row("Brondel peak memory, MiB", Single(static_cast<double>(PeakMemoryKiB(pid)) / 1024.0));

  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return latencies.empty() ? 1 : 0;
}

}  // namespace bench
