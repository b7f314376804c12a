// Brondel's start on Windows: the real services, the window, the loop.
#include "platform/win32/win32_form.h"

#include <mmsystem.h>

#include "app/form_brondel.h"
#include "platform/platform.h"
#include "platform/polling_keyboard_source.h"
#include "platform/system_error.h"
#include "platform/win32/win32_file_finder.h"
#include "platform/win32/win32_key_injector.h"
#include "platform/win32/win32_keyboard_source.h"
#include "platform/win32/win32_keyboard_state_table.h"
#include "platform/win32/win32_program_starter.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_services.h"
#include "platform/win32/win32_tick_clock.h"
#include "platform/win32/win32_window_finder.h"

namespace brondel {
namespace {

// Pumps the window's messages and runs Timer1 every millisecond between
// them. A window timer would give 10 ms at best; waiting on the queue with
// a timeout of the time left to the next tick gives about 1 ms.
int RunMessageLoop(Win32Form& form) {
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
    if (HANDLE keys = form.RestEvent()) {
      // Every key was up at the last tick: sleep until one moves. The cap
      // only bounds the harm should the device ever miss a change.
      const DWORD woke = MsgWaitForMultipleObjectsEx(1, &keys, 100, QS_ALLINPUT,
                                                     MWMO_INPUTAVAILABLE);
      if (woke == WAIT_OBJECT_0 || woke == WAIT_TIMEOUT)
        form.WakeFromRest(woke == WAIT_OBJECT_0);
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

int Run(HINSTANCE instance) {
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
  const Platform platform{source,   injector, clock,    keyStates,
                          beeper,   dialogs,  windows,  programs,
                          files,    registry, urls,     instanceLock};

  Win32Form form;
  if (!form.Create(instance)) return 1;
  dialogs.SetOwner(form.Handle());
  FormBrondel logic(platform, form);
  form.Attach(logic);
  bool load = false;
  try {
    load = logic.Form_Load();
  } catch (...) {
    load = true;  // start-up skips what fails; the window still opens
  }
  if (!load) return 0;  // another copy runs: end at once, no window
  form.Show();
  form.RestWhileIdle(keyboard.KeyEvent(), [&keyboard] {
    ScanCodeState keys{};
    try {
      keyboard.Read(keys);
    } catch (const SystemError&) {
      return false;  // an unreadable device: keep polling as before
    }
    for (const std::uint8_t key : keys)
      if (key != 0) return false;
    return true;
  });
  return RunMessageLoop(form);
}

}  // namespace
}  // namespace brondel

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return brondel::Run(instance);
}
