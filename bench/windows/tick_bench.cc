// The Windows build's timing figures, measured where it runs (under Wine
// here): the resolution of the tick sources, how often a message loop that
// waits 1 ms comes round (the dispatcher's tick), a plain 1 ms window timer
// for comparison, and the hotkey latency of the real Brondel.exe.
//   brondel_tick_bench ticks
//   brondel_tick_bench latency <path to Brondel.exe>
//   brondel_tick_bench timers
//   brondel_tick_bench cost <Brondel.exe's Linux pid> <wineserver's pid> [label]
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "now_ms.h"

namespace {

using bench::NowMs;

void Row(const char* figure, std::vector<double> values) {
  if (values.empty()) {
    std::printf("| %s | - | - | - | 0 |\n", figure);
    return;
  }
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    return values[std::min(values.size() - 1,
                            static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5))];
  };
  std::printf("| %s | %.3f | %.3f | %.3f | %zu |\n", figure, at(0.5), at(0.95),
              values.back(), values.size());
}

// The steps a tick source moves in, sampled for `ms`.
template <typename Source>
std::vector<double> Steps(Source source, double ms) {
  std::vector<double> steps;
  auto last = source();
  const double end = NowMs() + ms;
  while (NowMs() < end) {
    const auto now = source();
    if (now != last) steps.push_back(static_cast<double>(now - last));
    last = now;
  }
  return steps;
}

std::vector<double> MessageLoopIntervals(double ms) {
  std::vector<double> intervals;
  double last = NowMs();
  const double end = last + ms;
  while (last < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    const double now = NowMs();
    intervals.push_back(now - last);
    last = now;
  }
  return intervals;
}

std::vector<double> WindowTimerIntervals(double ms) {
  std::vector<double> intervals;
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, nullptr);
  double last = NowMs();
  const double end = last + ms;
  MSG msg;
  while (NowMs() < end && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message != WM_TIMER) continue;
    const double now = NowMs();
    intervals.push_back(now - last);
    last = now;
  }
  KillTimer(nullptr, timer);
  return intervals;
}

int Ticks() {
  timeBeginPeriod(1);
  std::printf("| figure | median | p95 | max | runs |\n|---|---:|---:|---:|---:|\n");
  Row("timeGetTime step (timeBeginPeriod 1), ms", Steps([] { return timeGetTime(); }, 2000));
  Row("GetTickCount step, ms", Steps([] { return GetTickCount(); }, 2000));
  Row("dispatcher tick: message loop waiting 1 ms, interval ms", MessageLoopIntervals(3000));
  Row("plain 1 ms window timer (SetTimer), interval ms", WindowTimerIntervals(3000));
  timeEndPeriod(1);
  return 0;
}

// --- hotkey latency with the real program ---

std::atomic<double> firstKeyAt{0};
const char kTitle[] = "Connectix Virtual Game Station";

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == 'A' && firstKeyAt.load() == 0)
    firstKeyAt = NowMs();
  return DefWindowProcA(window, message, wParam, lParam);
}

void Send(WORD vk, WORD scan, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = scan;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

void Pump(double ms) {
  const double end = NowMs() + ms;
  while (NowMs() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

// A key held 30 ms.
void Tap(WORD vk, WORD scan) {
  Send(vk, scan, false);
  Pump(30);
  Send(vk, scan, true);
}

// Shift+F-key, then `typing`, then the F-key again: a recording.
void RecordInto(WORD fkey, WORD fscan, const std::function<void()>& typing) {
  Send(VK_SHIFT, 42, false);
  Send(fkey, fscan, false);
  Pump(60);
  Send(fkey, fscan, true);
  Send(VK_SHIFT, 42, true);
  Pump(150);
  typing();
  Pump(200);
  Tap(fkey, fscan);
  Pump(300);
}

// The stand-in emulator: a window titled like the emulator's that stamps
// the first A it is sent.
HWND CreateStandIn() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = StandInProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "BrondelBenchStandIn";
  RegisterClassA(&windowClass);
  return CreateWindowA("BrondelBenchStandIn", kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                       100, 320, 240, nullptr, nullptr, windowClass.hInstance, nullptr);
}

// Sends A straight to the stand-in 40 times; how long each took to arrive
// as its key message, ms.
std::vector<double> StraightTrips() {
  std::vector<double> trips;
  for (int trial = 0; trial < 40; ++trial) {
    firstKeyAt = 0;
    const double pressed = NowMs();
    Send('A', 30, false);
    while (firstKeyAt.load() == 0 && NowMs() - pressed < 1000) Pump(0.2);
    Send('A', 30, true);
    if (firstKeyAt.load() != 0) trips.push_back(firstKeyAt.load() - pressed);
    Pump(100 + trial % 7);
  }
  return trips;
}

int Latency(const char* program) {
  timeBeginPeriod(1);
  HWND standIn = CreateStandIn();
  // Before Brondel.exe runs: what a key costs with no keyboard reader in
  // the system's hooks.
  Pump(300);
  SetForegroundWindow(standIn);
  Pump(300);
  const std::vector<double> tripsAlone = StraightTrips();
  std::string commandLine = std::string("\"") + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", program);
    return 1;
  }
  Pump(3000);
  SetForegroundWindow(standIn);
  Pump(300);
  // Record one A tap into F6.
  RecordInto(VK_F6, 64, [] { Tap('A', 30); });

  std::vector<double> latencies;
  for (int trial = 0; trial < 40; ++trial) {
    firstKeyAt = 0;
    const double pressed = NowMs();
    Send(VK_F6, 64, false);
    while (firstKeyAt.load() == 0 && NowMs() - pressed < 1000) Pump(0.2);
    Send(VK_F6, 64, true);
    if (firstKeyAt.load() != 0) latencies.push_back(firstKeyAt.load() - pressed);
    Pump(100 + trial % 7);
  }
  // The floor under that figure: one key sent straight to the stand-in,
  // through the same system hooks (Brondel's keyboard among them). A
  // hotkey's latency holds two such trips, the F-key's and the A's.
  const std::vector<double> trips = StraightTrips();
  std::printf("| figure | median | p95 | max | runs |\n|---|---:|---:|---:|---:|\n");
  Row("hotkey latency: F-key press to first injected press, ms", latencies);
  Row("one key sent straight to the stand-in, Brondel.exe running: SendInput to its key "
      "message, ms",
      trips);
  Row("the same with Brondel.exe not yet started, ms", tripsAlone);
  TerminateProcess(process.hProcess, 0);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  timeEndPeriod(1);
  return latencies.empty() ? 1 : 0;
}

// --- cost of a recording and a playback with the real program ---

// What a Linux process has used, read through Wine's Z: drive (/proc).
// NOTE: under Wine, GetProcessTimes of another process answers zeros.
double CpuSecondsOf(int unixPid) {
  const std::string path = "Z:\\proc\\" + std::to_string(unixPid) + "\\stat";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char text[1024] = {};
  DWORD got = 0;
  ReadFile(file, text, sizeof text - 1, &got, nullptr);
  CloseHandle(file);
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return 0;
  // Fields after the name: state is the 3rd, utime the 14th, stime the 15th.
  double user = 0, system = 0;
  int field = 2;
  for (const char* q = p + 2; *q != 0 && field < 15; ++field) {
    if (field == 14) user = std::strtod(q, nullptr);
    q = std::strchr(q, ' ');
    if (q == nullptr) break;
    ++q;
    if (field + 1 == 15) system = std::strtod(q, nullptr);
  }
  return (user + system) / 100.0;
}

// Context switches of all the process's threads: each wake-up from a sleep,
// and under Wine each call into the wineserver too.
double ContextSwitchesOf(int unixPid) {
  const std::string tasks = "Z:\\proc\\" + std::to_string(unixPid) + "\\task\\";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((tasks + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  double total = 0;
  do {
    if (found.cFileName[0] == '.') continue;
    const std::string path = tasks + found.cFileName + "\\status";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    std::string text(4096, '\0');
    DWORD got = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size() - 1), &got, nullptr);
    CloseHandle(file);
    for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      std::size_t at = text.find(std::string("\n") + key);
      if (at != std::string::npos)
        total += std::strtod(text.c_str() + at + 1 + std::strlen(key), nullptr);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return total;
}

struct Key {
  WORD vk;
  WORD scan;
};
constexpr Key kKeys[] = {{'A', 30}, {'S', 31}, {'D', 32}, {'W', 17}, {'J', 36},
                         {'K', 37}, {'L', 38}, {'I', 23}, {'B', 48}, {'N', 49},
                         {'1', 2},  {'2', 3},  {'9', 10}, {'0', 11}, {VK_RETURN, 28}};

struct Stroke {
  Key key;
  bool up;
  double atMs;
};

// A human-like session of 40 key events in 9.5 s: taps held 30-250 ms,
// gaps mostly short, now and then a long one (as the Linux bench's).
std::vector<Stroke> HumanSession() {
  std::vector<Stroke> strokes;
  unsigned seed = 11;
  const auto unit = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  double now = 0;
  while (strokes.size() < 40) {
    const double pick = unit();
    now += pick < 0.7 ? 20 + 180 * unit() : pick < 0.92 ? 200 + 500 * unit() : 700 + 1300 * unit();
    const Key key = kKeys[static_cast<std::size_t>(unit() * std::size(kKeys)) % std::size(kKeys)];
    const double hold = 30 + 220 * unit();
    strokes.push_back({key, false, now});
    strokes.push_back({key, true, now + hold});
    now += hold;
  }
  const double scale = 9500.0 / strokes.back().atMs;
  for (Stroke& stroke : strokes) stroke.atMs *= scale;
  return strokes;
}

void PumpUntil(double at) {
  while (NowMs() < at) Pump(std::min(1.0, at - NowMs()));
}

// Drives the Brondel.exe already running as Linux process `brondelPid`;
// `serverPid` is the wineserver's. `label` names the run in the rows.
int Cost(int brondelPid, int serverPid, const std::string& label) {
  timeBeginPeriod(1);
  HWND standIn = CreateStandIn();
  Pump(500);
  SetForegroundWindow(standIn);
  Pump(300);

  struct Phase {
    double ms, brondel, server;
  };
  const auto measure = [&](const std::function<void()>& work) {
    const double b0 = CpuSecondsOf(brondelPid), s0 = CpuSecondsOf(serverPid);
    const double t0 = NowMs();
    work();
    const double ms = NowMs() - t0;
    return Phase{ms, (CpuSecondsOf(brondelPid) - b0) * 1000 / ms,
                 (CpuSecondsOf(serverPid) - s0) * 1000 / ms};
  };
  const std::vector<Stroke> session = HumanSession();
  const Phase recording = measure([&] {
    RecordInto(VK_F5, 63, [&] {
      const double start = NowMs();
      for (const Stroke& stroke : session) {
        PumpUntil(start + stroke.atMs);
        Send(stroke.key.vk, stroke.key.scan, stroke.up);
      }
    });
  });
  const Phase playback = measure([&] {
    Tap(VK_F5, 63);
    Pump(10000);
  });
  // Counted inside the recording only, clear of its start and end: the
  // window around it ticks and rests as an idle window does, which is not
  // what this figure is about.
  double switches = 0, idleMs = 0;
  const Phase idle = measure([&] {
    RecordInto(VK_F7, 65, [&] {
      Pump(500);
      const double switches0 = ContextSwitchesOf(brondelPid);
      const double start = NowMs();
      Pump(9000);
      idleMs = NowMs() - start;
      switches = ContextSwitchesOf(brondelPid) - switches0;
      Pump(500);
    });
  });

  const auto row = [&](const std::string& figure, double value) {
    std::printf("| %s | %.3f | %.3f | %.3f | 1 |\n", figure.c_str(), value, value, value);
  };
  std::printf("| figure | median | p95 | max | runs |\n|---|---:|---:|---:|---:|\n");
  row("recording (10 s, 40 key events)" + label + ": Brondel.exe CPU, % of a core",
      100 * recording.brondel);
  row("recording" + label + ": wineserver CPU, % of a core", 100 * recording.server);
  row("playback (10 s)" + label + ": Brondel.exe CPU, % of a core", 100 * playback.brondel);
  row("playback" + label + ": wineserver CPU, % of a core", 100 * playback.server);
  row("idle recording (10 s)" + label + ": Brondel.exe CPU, % of a core", 100 * idle.brondel);
  // NOTE: under Wine every call into the wineserver blocks on its reply and
  // counts as a switch; a wake-up from a sleep makes several such calls.
  row("idle recording" + label + ": Brondel.exe context switches per second",
      switches / (idleMs / 1000));
  timeEndPeriod(1);
  return 0;
}

// The high-resolution waitable timer, where the system offers it: how late
// a 2 ms wait on it ends.
int Timers() {
  timeBeginPeriod(1);
  std::printf("| figure | median | p95 | max | runs |\n|---|---:|---:|---:|---:|\n");
  HANDLE precise = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002 /* HIGH_RESOLUTION */,
                                          TIMER_ALL_ACCESS);
  HANDLE plain = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  for (HANDLE timer : {precise, plain}) {
    const char* name = timer == precise ? "high-resolution waitable timer" : "plain waitable timer";
    std::vector<double> late;
    for (int i = 0; timer != nullptr && i < 300; ++i) {
      LARGE_INTEGER due{};
      due.QuadPart = -20000;  // 2 ms
      const double start = NowMs();
      SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
      WaitForSingleObject(timer, INFINITE);
      late.push_back(NowMs() - start - 2);
    }
    std::string figure = std::string(name) + ": 2 ms wait, ms late";
    if (timer == nullptr) figure += " (refused: " + std::to_string(GetLastError()) + ")";
    Row(figure.c_str(), late);
  }
  std::vector<double> late;
  for (int i = 0; i < 300; ++i) {
    const double start = NowMs();
    WaitForSingleObject(GetCurrentProcess(), 2);
    late.push_back(NowMs() - start - 2);
  }
  Row("plain 2 ms wait timeout (timeBeginPeriod 1), ms late", late);
  typedef BOOL(WINAPI * SetInfo)(HANDLE, int, void*, DWORD);
  const auto set = reinterpret_cast<SetInfo>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetProcessInformation")));
  ULONG state[3] = {1, 4, 0};
  const bool optedOut = set != nullptr && set(GetCurrentProcess(), 4, state, sizeof state);
  std::printf("\n- SetProcessInformation(ProcessPowerThrottling, IGNORE_TIMER_RESOLUTION): %s\n",
              set == nullptr ? "missing" : optedOut ? "accepted" : "refused");
  timeEndPeriod(1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "ticks") return Ticks();
  if (mode == "latency" && argc > 2) return Latency(argv[2]);
  if (mode == "timers") return Timers();
  if (mode == "cost" && argc > 3)
    return Cost(std::atoi(argv[2]), std::atoi(argv[3]), argc > 4 ? argv[4] : "");
  std::fprintf(stderr,
               "usage: brondel_tick_bench ticks | timers | latency <Brondel.exe> |"
               " cost <Brondel unix pid> <wineserver pid> [label]\n");
  return 2;
}
