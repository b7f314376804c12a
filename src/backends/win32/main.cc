// Brondel's start on Windows: the real services, the window, the loop.
#include "backends/win32/win32_form_brondel.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/form_brondel.h"
#include "platform/platform.h"
#include "platform/polling_keyboard_source.h"
#include "platform/system_error.h"
#include "backends/win32/win32_file_finder.h"
#include "backends/win32/win32_key_injector.h"
#include "backends/win32/win32_keyboard_source.h"
#include "backends/win32/win32_keyboard_state_table.h"
#include "backends/win32/win32_program_starter.h"
#include "backends/win32/win32_registry.h"
#include "backends/win32/win32_services.h"
#include "backends/win32/win32_tick_clock.h"
#include "backends/win32/win32_user_files.h"
#include "backends/win32/win32_window_finder.h"

namespace brondel {
namespace {

// The longest rest without a look at the keyboard, as a recording's
// longest sleep.
constexpr std::uint32_t kLongestRestMs = 1000;

// Pumps the window's messages and runs Timer1 every millisecond between
// them. A window timer would give 10 ms at best; waiting on the queue with
// a timeout of the time left to the next tick gives about 1 ms.
int RunMessageLoop(Win32FormBrondel& form, Win32KeyboardSource& keyboard) {
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
      if (form.Window() == nullptr ||
          !IsDialogMessageA(form.Window(), &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    // Asked to end from outside: the window closes, then WM_QUIT comes.
    if (form.EndIfRequested()) continue;
    if (form.RestEvent() != nullptr) {
      // Every key was up at the last tick: sleep until one moves, on the
      // same wait as a recording's, or until a message comes. The cap only
      // bounds the harm should the device ever miss a change.
      // After a key's event the ticks go on a moment even with every key
      // read up: the state may show the key later than the settling
      // allowed for, on a loaded machine.
      const auto woke = keyboard.WaitWhileResting(kLongestRestMs);
      if (woke != Win32KeyboardSource::RestWake::Message)
        form.WakeFromRest(woke == Win32KeyboardSource::RestWake::Keys);
      continue;
    }
    DWORD wait = form.TickIfDue();
    // The timer can only be switched back on from a message, which wakes
    // the wait anyway; still, never sleep for long.
    if (wait == INFINITE) wait = 50;
    if (wait > 0 && form.RestEvent() == nullptr)
      MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT,
                                  MWMO_INPUTAVAILABLE);
  }
}

// The arguments after the program's name, as UTF-8.
std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0,
                                          nullptr, nullptr);
    std::string arg(bytes > 0 ? static_cast<std::size_t>(bytes) : 1u, '\0');
    if (bytes > 0)
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr,
                          nullptr);
    arg.resize(arg.size() - 1);  // the terminating zero
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  return args;
}

bool Leads(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

bool WriteAll(HANDLE handle, const std::string& text) {
  DWORD written = 0;
  // NOTE: a console reads bytes in its own code page (the OEM one), not
  // UTF-8: it takes the text as wide characters. Pipes and files get UTF-8.
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideFromUtf8(text);
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                         nullptr) != 0 &&
           written == wide.size();
  }
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr) != 0 &&
         written == text.size();
}

// Shows the command line's answer (help, version or an error) where its
// user can read it: on the standard handle when it leads somewhere (a pipe,
// a file, an inherited console), else on the console the program was
// started from, else in a message box.
void ShowCommandLineText(const std::string& text, bool error) {
  const std::string line = (error ? "Brondel: " + text : text) + "\r\n";
  const HANDLE standard = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (Leads(standard) && WriteAll(standard, line)) return;
  // NOTE: a GUI program gets no console of its own; attached to its
  // parent's, the text lands after the prompt the shell has already shown.
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    // Readable too: GetConsoleMode asks for it.
    const HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    const bool shown = Leads(console) && WriteAll(console, line);
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    FreeConsole();
    if (shown) return;
  }
  const UINT icon = error ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), L"Brondel", MB_OK | icon);
}

// Set when the program is asked to end; it ends the waits.
HANDLE endEvent = nullptr;
// Set once the window has closed and its keys are released.
HANDLE endedEvent = nullptr;
AbortRequest* endRequest = nullptr;

void WakeByEvent(void* event) noexcept { SetEvent(static_cast<HANDLE>(event)); }

// NOTE: runs on a thread of its own. Brondel has a console only when it was
// started from one that it shares; closing that console, logging off or
// shutting down end the process as soon as this returns, so wait (not
// longer than the system allows, 5 s) for the window to have released its
// keys.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (endRequest == nullptr) return FALSE;
  endRequest->Raise();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  if (endedEvent != nullptr) WaitForSingleObject(endedEvent, 4000);
  return TRUE;
}

int Run(HINSTANCE instance, AbortRequest& request);

int RunUntilEnded(HINSTANCE instance) {
  // Static: the console's thread may still look at it as the process ends.
  static AbortRequest request;
  endEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  endedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (endEvent != nullptr) request.SetWaker(&WakeByEvent, endEvent);
  endRequest = &request;
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
  const int code = Run(instance, request);
  if (endedEvent != nullptr) SetEvent(endedEvent);
  return code;
}

int Run(HINSTANCE instance, AbortRequest& request) {
  const CommandLine commandLine = ParseCommandLine(CommandLineArguments());
  switch (commandLine.action) {
    case CommandLineAction::Help:
    case CommandLineAction::Version:
      ShowCommandLineText(commandLine.text, false);
      return 0;
    case CommandLineAction::Error:
      ShowCommandLineText(commandLine.text, true);
      return 2;
    case CommandLineAction::Run:
      break;
  }
  CommandLineOptions options = commandLine.options;
  if (options.macrosFile) {
    // A full path: the editor gets to open it, whatever its working folder.
    const std::wstring given = WideFromUtf8(*options.macrosFile);
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH * 4, full, nullptr);
    if (length > 0 && length < MAX_PATH * 4) options.macrosFile = Utf8FromWide(full);
    Win32UserFiles look;
    if (const auto refused = RefuseMacrosFile(look, *options.macrosFile, "\\/")) {
      ShowCommandLineText(*refused, true);
      return 2;
    }
  }

  // Pixel boxes are scaled by the window itself, so the system must not
  // stretch the window as a bitmap.
  SetProcessDPIAware();

  Win32KeyboardSource keyboard;
  PollingKeyboardSource pollingKeyboard(keyboard);
  char poll[4] = "";
  const bool polling =
      GetEnvironmentVariableA("BRONDEL_POLL_WITHOUT_PAUSE", poll, sizeof poll) == 1 &&
      poll[0] == '1';
  KeyboardSource& source = polling ? static_cast<KeyboardSource&>(pollingKeyboard)
                                 : keyboard;
  Win32KeyInjector injector;
  Win32TickClock clock;
  Win32KeyboardStateTable keyStates(injector);
  Win32Beeper beeper;
  Win32MessageDialog dialogs;
  Win32WindowFinder windows;
  Win32ProgramStarter programs;
  Win32FileFinder files;
  Win32Registry registry;
  Win32UrlOpener urls;
  Win32InstanceLock instanceLock("Brondel.SingleInstance");
  Win32UserFiles userFiles;
  keyboard.WakeOn(endEvent);
  const Platform platform{source,   injector, clock,    keyStates,
                          beeper,   dialogs,  windows,  programs,
                          files,    registry, urls,     instanceLock,
                          userFiles, request};

  Win32FormBrondel form;
  if (!form.Create(instance)) return 1;
  dialogs.SetOwner(form.Handle());
  FormBrondel logic(platform, form);
  StartOptions start{options.minKeyTime, options.macrosFile, options.noSave};
  logic.SetStartOptions(std::move(start));
  form.Attach(logic);
  form.EndOnRequest(request);
  bool load = false;
  try {
    load = logic.Form_Load();
  } catch (...) {
    load = true;  // start-up skips what fails; the window still opens
  }
  if (!load) return 0;  // another copy runs: end at once, no window
  form.Show();
  form.RestWhileIdle(keyboard.KeyEvent(),
                     [&keyboard] { return keyboard.KeyDownOrPending(); });
  return RunMessageLoop(form, keyboard);
}

}  // namespace
}  // namespace brondel

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return brondel::RunUntilEnded(instance);
}
