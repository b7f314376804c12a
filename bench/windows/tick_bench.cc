// The Windows build's timing figures, measured where it runs (under Wine
// here): the resolution of the tick sources, how often a message loop that
// waits 1 ms comes round (the dispatcher's tick), a plain 1 ms window timer
// for comparison, and the hotkey latency of the real Brondel.exe.
//   brondel_tick_bench ticks
//   brondel_tick_bench latency <path to Brondel.exe>
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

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

int Latency(const char* program) {
  timeBeginPeriod(1);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = StandInProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "BrondelBenchStandIn";
  RegisterClassA(&windowClass);
  HWND standIn = CreateWindowA("BrondelBenchStandIn", kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               300, 100, 320, 240, nullptr, nullptr, windowClass.hInstance, nullptr);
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
  Send(VK_SHIFT, 42, false);
  Send(VK_F6, 64, false);
  Pump(60);
  Send(VK_F6, 64, true);
  Send(VK_SHIFT, 42, true);
  Pump(150);
  Send('A', 30, false);
  Pump(30);
  Send('A', 30, true);
  Pump(100);
  Send(VK_F6, 64, false);
  Pump(30);
  Send(VK_F6, 64, true);
  Pump(300);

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
  std::printf("| figure | median | p95 | max | runs |\n|---|---:|---:|---:|---:|\n");
  Row("hotkey latency: F-key press to first injected press, ms", latencies);
  TerminateProcess(process.hProcess, 0);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  timeEndPeriod(1);
  return latencies.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "ticks") return Ticks();
  if (mode == "latency" && argc > 2) return Latency(argv[2]);
  std::fprintf(stderr, "usage: brondel_tick_bench ticks | latency <Brondel.exe>\n");
  return 2;
}
