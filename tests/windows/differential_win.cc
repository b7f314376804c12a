// The differential run on Windows (here: under Wine): seeded sessions typed
// with SendInput into the real Brondel.exe beside the stand-in emulator,
// which logs every key message with the time the system stamped on it. The
// user's keys are matched in the session's order, the rest are the
// program's, and those are compared with the core on the simulated platform fed the stamps of
// the user's keys. Brondel.exe and vgs_standin.exe are found beside this
// program.
//   differential.exe [--seconds N] [--seed S] [--sessions K] [--tolerance MS]
//       [--report-only] [--shrink-seconds N] [--idle-limit]
//       [--planned-injection-us US]
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "differential.h"

namespace {

using brondel::differential::Observed;
using brondel::differential::Options;
using brondel::differential::RunSettings;
using brondel::differential::Session;
using brondel::differential::Step;

constexpr char kFormTitle[] = "Brondel Player [Experimental]";
constexpr char kStandInTitle[] = "Connectix Virtual Game Station";

std::string g_folder;  // where this program and the others are

void SendScanCode(int code, bool up) {
  const bool extended = code >= 128;
  const auto scan = static_cast<WORD>(extended ? code - 128 : code);
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = scan;
  input.ki.wVk = static_cast<WORD>(
      MapVirtualKeyA(extended ? 0xE000u | scan : scan, MAPVK_VSC_TO_VK_EX));
  input.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0u) | (up ? KEYEVENTF_KEYUP : 0u);
  SendInput(1, &input, sizeof input);
}

HWND WaitForWindow(const char* title, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND found = FindWindowA(nullptr, title)) return found;
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(20);
  }
}

bool WaitGone(HANDLE process, DWORD ms) { return WaitForSingleObject(process, ms) == WAIT_OBJECT_0; }

struct Child {
  PROCESS_INFORMATION info{};
  bool started = false;
  ~Child() {
    if (!started) return;
    if (!WaitGone(info.hProcess, 5000)) TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
};

bool Start(Child& child, const std::string& exe, HANDLE output) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  std::string commandLine = "\"" + exe + "\"";
  child.started = CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr,
                                 output != nullptr, 0, nullptr, g_folder.c_str(), &startup,
                                 &child.info) != 0;
  return child.started;
}

struct Message {
  bool down;
  unsigned vk, scan, ext;
  unsigned long stamp, at;
};

std::vector<Message> ReadLog(const std::string& path) {
  std::vector<Message> out;
  std::ifstream log(path, std::ios::binary);
  std::string line;
  while (std::getline(log, line)) {
    Message m{};
    char kind[8] = "";
    if (std::sscanf(line.c_str(), "msg %7s vk=%u scan=%u ext=%u mt=%lu t=%lu", kind, &m.vk,
                    &m.scan, &m.ext, &m.stamp, &m.at) == 6) {
      m.down = std::string(kind) == "down";
      out.push_back(m);
    }
  }
  return out;
}

void Foreground(HWND window) {
  for (int attempt = 0; attempt < 100 && GetForegroundWindow() != window; ++attempt) {
    SetForegroundWindow(window);
    Sleep(30);
  }
}

// The scan code as the session names it (+128 for the E0 keys).
int ScanOfMessage(const Message& m) { return static_cast<int>(m.scan) + (m.ext != 0 ? 128 : 0); }

Observed RunOnWine(const Session& session, const Options& options) {
  Observed observed;
  char tempPath[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, tempPath);
  const std::string logPath = std::string(tempPath) + "brondel-differential-standin.log";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE log = CreateFileA(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  {
    Child standIn, brondel;
    if (log == INVALID_HANDLE_VALUE || !Start(standIn, g_folder + "\\vgs_standin.exe", log)) {
      observed.problem = "the stand-in did not start";
      return observed;
    }
    HWND standInWindow = WaitForWindow(kStandInTitle, 15000);
    if (!Start(brondel, g_folder + "\\Brondel.exe", nullptr) || standInWindow == nullptr ||
        WaitForWindow(kFormTitle, 15000) == nullptr) {
      observed.problem = "the program or the stand-in did not start";
      CloseHandle(log);
      return observed;
    }
    Sleep(1000);
    Foreground(standInWindow);
    Sleep(200);

    brondel::differential::OracleSettings planned;
    planned.timingAdjust = options.timingAdjust;
    planned.injectionCostMicros = options.plannedInjectionMicros;
    const int lastStep = session.steps.empty() ? 0 : session.steps.back().atMs;
    const auto expected =
        brondel::differential::RunOracle(session.steps, lastStep + 12'000.0, planned);
    const int quietAt =
        std::max(lastStep, expected.empty() ? 0 : static_cast<int>(expected.back().atMs)) + 1500;
    const DWORD start = timeGetTime();
    auto waitUntil = [&](int ms) {
      for (;;) {
        const int now = static_cast<int>(timeGetTime() - start);
        if (now >= ms) return;
        Sleep(ms - now > 2 ? 1 : 0);
      }
    };
    for (const Step& step : session.steps) {
      waitUntil(step.atMs);
      if (step.kind == Step::kKeyDown || step.kind == Step::kKeyUp)
        SendScanCode(step.scan, step.kind == Step::kKeyUp);
    }
    waitUntil(quietAt);
    PostMessageA(FindWindowA(nullptr, kFormTitle), WM_CLOSE, 0, 0);
    PostMessageA(standInWindow, WM_CLOSE, 0, 0);
  }
  CloseHandle(log);

  // The user's keys in the session's order, known by virtual key, scan code
  // and extended flag; the rest is the program's. (NOTE: Wine hands the
  // program's injections the scan code of their virtual key, so the scan
  // code alone cannot tell them apart.)
  std::vector<Step> keySteps;
  for (const Step& step : session.steps)
    if (step.kind != Step::kClickStart) keySteps.push_back(step);
  std::size_t next = 0;
  bool haveOrigin = false;
  unsigned long origin = 0;
  std::map<int, bool> userDown, programDown;
  std::vector<double> spans;  // ms from the 1st to the 20th press of one event
  unsigned long runStart = 0;
  int runLength = 0;
  unsigned runKey = 0;
  for (const Message& m : ReadLog(logPath)) {
    if (next < keySteps.size()) {
      const Step& want = keySteps[next];
      const bool wantExt = want.scan >= 128;
      if (m.scan == static_cast<unsigned>(want.scan & 0x7F) && (m.ext != 0) == wantExt &&
          m.vk == static_cast<unsigned>(brondel::differential::VirtualKeyOf(want.scan)) &&
          m.down == (want.kind == Step::kKeyDown)) {
        if (!haveOrigin) {
          haveOrigin = true;
          origin = m.stamp - static_cast<unsigned long>(want.atMs);
        }
        Step stamped = want;
        stamped.atMs = static_cast<int>(m.stamp - origin);
        observed.userSteps.push_back(stamped);
        userDown[want.scan] = m.down;
        ++next;
        continue;
      }
    }
    if (!haveOrigin) continue;  // before the session
    // NOTE: the Scroll Lock light is switched by a real key press, which
    // the focused window sees; the light is not what is compared here.
    if (m.vk == VK_SCROLL) continue;
    if (m.down && userDown[ScanOfMessage(m)]) continue;           // the user's repeat
    if (m.down && m.vk == runKey) {
      if (++runLength == 20) spans.push_back(static_cast<double>(m.stamp - runStart));
    } else {
      runKey = m.down ? m.vk : 0;
      runStart = m.stamp;
      runLength = 1;
    }
    if (programDown[static_cast<int>(m.vk)] == m.down) continue;  // folded
    programDown[static_cast<int>(m.vk)] = m.down;
    observed.output.push_back(
        {static_cast<int>(m.vk), m.down, static_cast<double>(m.stamp - origin)});
  }
  if (next != keySteps.size())
    observed.problem = "the stand-in saw " + std::to_string(next) + " of the user's " +
                       std::to_string(keySteps.size()) + " keys";
  // The median run, as one playback that waited on its keys may be long.
  if (!spans.empty()) {
    std::sort(spans.begin(), spans.end());
    observed.injectionCostMicros = 1000.0 * spans[spans.size() / 2] / 19.0;
  }
  return observed;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  timeBeginPeriod(1);
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  g_folder = self;
  g_folder = g_folder.substr(0, g_folder.find_last_of("\\/"));

  Options options;
  RunSettings settings;
  settings.target = "wine";
  std::uint64_t seed = static_cast<std::uint64_t>(GetTickCount()) % 1000000;
  if (const char* fixed = std::getenv("BRONDEL_DIFF_SEED"); fixed != nullptr && *fixed != '\0')
    seed = std::strtoull(fixed, nullptr, 10);
  int sessions = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--seconds")
      options.seconds = std::atoi(value().c_str());
    else if (arg == "--seed")
      seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (arg == "--sessions")
      sessions = std::atoi(value().c_str());
    else if (arg == "--tolerance")
      settings.toleranceMs = std::atof(value().c_str());
    else if (arg == "--report-only")
      settings.reportOnly = true;
    else if (arg == "--shrink-seconds")
      settings.shrinkSeconds = std::atoi(value().c_str());
    else if (arg == "--idle-limit")
      options.idleLimit = true;
    else if (arg == "--planned-injection-us")
      options.plannedInjectionMicros = std::atof(value().c_str());
    else {
      std::fprintf(stderr, "differential: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  // NOTE: the start button is not among the actions here yet: on Windows
  // its restore keys are the program's own, which the oracle would have to
  // send too.
  options.startButton = false;
  int failed = 0;
  for (int n = 0; n < sessions; ++n) {
    const Session session = brondel::differential::Generate(seed + static_cast<std::uint64_t>(n), options);
    failed += brondel::differential::RunAndJudge(
        session, options, [&](const Session& s) { return RunOnWine(s, options); }, settings);
  }
  return failed == 0 ? 0 : 1;
}
