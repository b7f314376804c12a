// The differential run on Windows (here: under Wine): seeded sessions typed
// with SendInput into the real Brondel.exe beside the stand-in emulator,
// which logs every key message with the time the system stamped on it. The
// user's keys are matched in the session's order, the rest are the
// program's, and those are compared with the core on the simulated platform fed the stamps of
// the user's keys. Brondel.exe and vgs_standin.exe are found beside this
// program.
//   differential.exe [the common arguments of differential.h's ParseArguments]
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "differential.h"
#include "send_scan_code.h"

namespace {

using brondel::differential::Observed;
using brondel::differential::Options;
using brondel::differential::Session;
using brondel::differential::Step;

constexpr char kFormTitle[] = "Brondel Player [Experimental]";
constexpr char kStandInTitle[] = "Connectix Virtual Game Station";

std::string g_folder;  // where this program and the others are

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

// What one injection costs now, from 20 presses and releases of a key no
// one watches (F24), sent before the session starts.
double InjectionMicros() {
  LARGE_INTEGER frequency{}, before{}, after{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_F24;
  for (int i = 0; i < 40; ++i) {
    input.ki.dwFlags = i < 20 ? 0u : static_cast<DWORD>(KEYEVENTF_KEYUP);
    SendInput(1, &input, sizeof input);
  }
  QueryPerformanceCounter(&after);
  return 1e6 * static_cast<double>(after.QuadPart - before.QuadPart) /
         static_cast<double>(frequency.QuadPart) / 40.0;
}

Observed RunOnWine(const Session& session, const Options& options) {
  Observed observed;
  Session laid = session;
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
    HWND form = nullptr;
    if (!Start(brondel, g_folder + "\\Brondel.exe", nullptr) || standInWindow == nullptr ||
        (form = WaitForWindow(kFormTitle, 15000)) == nullptr) {
      observed.problem = "the program or the stand-in did not start";
      CloseHandle(log);
      return observed;
    }
    Sleep(1000);
    Foreground(standInWindow);
    Sleep(200);

    // NOTE: under Wine an injection returns only once every low-level
    // keyboard hook has seen it (DirectInput's, in each program that reads
    // the keyboard): from about a millisecond on a quiet machine to 15 on a
    // busy one. The session is laid out again for what it costs now, so
    // that the user's keys stay clear of the program's; the oracle itself
    // charges what each injection took in the run.
    const double cost = InjectionMicros();
    Options planned = options;
    planned.plannedInjectionMicros = std::max(1.5 * cost, options.plannedInjectionMicros);
    brondel::differential::LayOut(laid, planned);
    std::printf("  an injection cost %.0f us before the session; laid out for %.0f us\n", cost,
                planned.plannedInjectionMicros);
    const int quietAt = brondel::differential::QuietAtMs(laid, planned);
    const DWORD start = timeGetTime();
    auto waitUntil = [&](int ms) {
      for (;;) {
        const int now = static_cast<int>(timeGetTime() - start);
        if (now >= ms) return;
        Sleep(ms - now > 2 ? 1 : 0);
      }
    };
    int clicks = 0, restored = 0;
    for (const Step& step : laid.steps) {
      waitUntil(step.atMs);
      if (step.kind == Step::kKeyDown || step.kind == Step::kKeyUp) {
        SendScanCode(step.scan, step.kind == Step::kKeyUp);
        continue;
      }
      // The click: the stand-in minimized, the tool's window activated by
      // the click as a user's would be, then the button. It must bring the
      // stand-in back, active, within the time the user leaves it.
      ++clicks;
      ShowWindow(standInWindow, SW_MINIMIZE);
      for (int waited = 0; waited < 100 && !IsIconic(standInWindow); ++waited) Sleep(10);
      Foreground(form);
      HWND button = FindWindowExA(form, nullptr, "Button", nullptr);
      PostMessageA(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
      const DWORD clicked = timeGetTime();
      while ((IsIconic(standInWindow) || GetForegroundWindow() != standInWindow) &&
             timeGetTime() - clicked < static_cast<DWORD>(options.clickLengthMs))
        Sleep(5);
      if (!IsIconic(standInWindow) && GetForegroundWindow() == standInWindow) ++restored;
    }
    waitUntil(quietAt);
    std::printf("  the start button: clicked %d times, the stand-in came back %d times\n", clicks,
                restored);
    if (restored != clicks)
      observed.problem = "the start button brought the stand-in back " + std::to_string(restored) +
                         " of " + std::to_string(clicks) + " times";
    PostMessageA(form, WM_CLOSE, 0, 0);
    PostMessageA(standInWindow, WM_CLOSE, 0, 0);
  }
  CloseHandle(log);

  // NOTE: Wine hands the program's injections the scan code of their
  // virtual key, so the user's keys are told from the program's by virtual
  // key and extended flag too. The Scroll Lock light is switched by a real
  // key press, which the focused window sees; the light is not what is
  // compared here.
  // The start button's restore keys (Alt+Space, R: the window menu's
  // Restore) are left out too: the oracle's window finder sends none, and
  // the menu takes some of them away from the window. Whether the restore
  // worked was checked above.
  std::vector<brondel::differential::WindowKey> keys;
  for (const Message& m : ReadLog(logPath)) {
    const bool restoreKey = m.vk == VK_MENU || m.vk == VK_SPACE || m.vk == 'R';
    if (m.vk != VK_SCROLL && !restoreKey)
      keys.push_back({static_cast<int>(m.scan) + (m.ext != 0 ? 128 : 0), static_cast<int>(m.vk),
                      m.down, static_cast<double>(m.stamp)});
  }
  brondel::differential::Observed split = brondel::differential::SplitLog(laid, keys);
  if (split.problem.empty()) split.problem = observed.problem;
  return split;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  timeBeginPeriod(1);
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  g_folder = self;
  g_folder = g_folder.substr(0, g_folder.find_last_of("\\/"));

  brondel::differential::DriverArguments arguments;
  arguments.settings.target = "wine";
  arguments.settings.chargeEachInjection = true;
  // NOTE: off unless asked for (--start-button): under Wine the button's
  // Alt+Space, R can leave the stand-in's window menu open, and the keys
  // played next go to the menu (a Return there picks a menu item).
  arguments.options.startButton = false;
  // The restore waits up to 250 ms for the activation and as long again
  // for the window to come back, in the program's only thread.
  arguments.options.clickLengthMs = 1000;
  if (!brondel::differential::ParseArguments(
          argc, argv, arguments, [](const std::string&, const std::function<std::string()>&) {
            return false;
          }))
    return 2;
  return brondel::differential::RunSessions(
      arguments, [&](const Session& s) { return RunOnWine(s, arguments.options); });
}
