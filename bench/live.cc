// Figures of the real program: hotkey latency, CPU at rest, while recording
// and while playing, and its peak memory.
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench.h"
#include "script.h"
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

// Context switches of each of the process's threads, by thread id: each is
// a wake-up.
using Switches = std::map<std::string, double>;

Switches ContextSwitches(int pid) {
  Switches byThread;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return byThread;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        byThread[entry->d_name] += std::strtod(line.c_str() + line.find(':') + 1, nullptr);
  }
  closedir(dir);
  return byThread;
}

// The switches made between two looks. A thread that ended meanwhile takes
// its count with it (the toolkit ends helper threads now and then): only
// the threads still there count, a new one from zero.
double SwitchesSince(const Switches& before, const Switches& after) {
  double total = 0;
  for (const auto& [thread, count] : after) {
    const auto earlier = before.find(thread);
    total += count - (earlier != before.end() ? earlier->second : 0);
  }
  return total;
}

// A human-like session of 40 key events stretched or squeezed to end at
// 9.5 s, so that with its start and end the recording lasts about 10 s.
std::vector<ScriptEvent> TenSecondScript() {
  std::vector<ScriptEvent> script = HumanScript(40, 11);
  const double scale = 9500.0 / script.back().atMs;
  for (ScriptEvent& event : script) event.atMs *= scale;
  return script;
}

}  // namespace

int RunLive(Report& report, const std::string& program, int idleSeconds,
            bool polling) {
  const int xPid = XServerPid();
  if (xPid == 0) return 1;
  StandIn standIn;
  Driver driver;
  pid_t pid = 0;
  char* args[] = {const_cast<char*>(program.c_str()), nullptr};
  // The reference run: the same program polling without pause, as the
  // recorder and the player did before they could wait.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  if (polling) environment.emplace_back("BRONDEL_POLL_WITHOUT_PAUSE=1");
  std::vector<char*> env;
  for (std::string& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, env.data()) != 0) {
    std::fprintf(stderr, "live: cannot start %s\n", program.c_str());
    return 1;
  }
  SleepUntilMicros(NowMicros() + 2000000);
  standIn.Focus();

  if (idleSeconds > 0) {
    const Switches switchesBefore = ContextSwitches(pid);
    const Cost idle = Measure(pid, xPid, [&] {
      SleepUntilMicros(NowMicros() + static_cast<std::int64_t>(idleSeconds) * 1000000);
    });
    const double switches = SwitchesSince(switchesBefore, ContextSwitches(pid));
    report.Row("idle (" + std::to_string(idleSeconds) + " s): Brondel CPU, % of a core", Single(100 * idle.program));
    report.Row("idle: X server CPU, % of a core", Single(100 * idle.server));
    report.Row("idle: Brondel wake-ups (context switches) per second",
               Single(switches / idleSeconds));
  }

  // A 10 s human-like recording into F5, then its playback at the
  // slider's 300.
  const std::vector<ScriptEvent> script = TenSecondScript();
  const Cost recording = Measure(pid, xPid, [&] {
    Record(driver, XK_F5, [&] {
      const std::int64_t start = NowMicros();
      for (const ScriptEvent& event : script) {
        SleepUntilMicros(start + static_cast<std::int64_t>(event.atMs * 1000));
        driver.Key(event.keysym, event.press);
      }
      SleepUntilMicros(NowMicros() + 200000);
    });
  });
  report.Row("recording (10 s, 40 key events): Brondel CPU, % of a core",
             Single(100 * recording.program));
  report.Row("recording: X server CPU, % of a core", Single(100 * recording.server));
  standIn.Clear();
  const Cost playback = Measure(pid, xPid, [&] {
    Tap(driver, XK_F5, 30);
    SleepUntilMicros(NowMicros() + 10000000);
  });
  const std::size_t delivered = standIn.Take().size();
  report.Row("playback (10 s): Brondel CPU, % of a core", Single(100 * playback.program));
  report.Row("playback: X server CPU, % of a core", Single(100 * playback.server));
  report.Note("the playback delivered " + std::to_string(delivered) +
              " key events (F5 included) to the stand-in, of " +
              std::to_string(script.size() + 2) + " expected");

  // An idle recording: 10 s with no key, ended by F7 (F5 stays latched).
  const Switches switchesBefore = ContextSwitches(pid);
  std::int64_t idleStart = 0, idleEnd = 0;
  const Cost idleRecording = Measure(pid, xPid, [&] {
    Record(driver, XK_F7, [&] {
      idleStart = NowMicros();
      SleepUntilMicros(idleStart + 10000000);
      idleEnd = NowMicros();
    });
  });
  const double switches = SwitchesSince(switchesBefore, ContextSwitches(pid));
  report.Row("idle recording (10 s): Brondel CPU, % of a core",
             Single(100 * idleRecording.program));
  report.Row("idle recording: Brondel wake-ups (context switches) per second",
             Single(switches / (static_cast<double>(idleEnd - idleStart) / 1e6 + 0.7)));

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
