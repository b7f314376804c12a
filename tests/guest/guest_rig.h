#pragma once

// The window's logic on the device backend in the guest: the real keyboard
// source, virtual keyboard, Scroll Lock light and tick clock; a stand-in
// window (the simulated view) and the simulated services for the rest
// (files, registry, emulator windows), which these scenarios do not touch.
// The user types on a keyboard of the rig's own; a reader stamps what the
// program's virtual keyboard sends.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/form_brondel.h"
#include "backends/evdev/evdev_key_injector.h"
#include "backends/evdev/evdev_keyboard_source.h"
#include "backends/evdev/evdev_keyboard_state_table.h"
#include "backends/evdev/evdev_session.h"
#include "backends/fake/fake_services.h"
#include "backends/x11/posix_tick_clock.h"
#include "guest_devices.h"

namespace brondel {

class GuestRig {
 public:
  explicit GuestRig(StartOptions options = {});
  ~GuestRig();
  GuestRig(const GuestRig&) = delete;
  GuestRig& operator=(const GuestRig&) = delete;

  // Runs the window's 1 ms timer as the toolkit does, until `done` holds or
  // `timeoutMs` has passed; whether it held. Between keys the timer rests
  // as the window's does, asleep on the source's WakeFd until a key wakes
  // it, so a key that would not wake it is never seen.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000);
  // Types `script` on a thread of its own (the user, while the window's
  // thread works), and runs the window until the script is through and
  // `done` holds.
  bool TypeAndRun(const std::function<void()>& script,
                  const std::function<bool()>& done = [] { return true; },
                  int timeoutMs = 20000);

  std::string& Slot(int functionKey) {
    return form.State().Slot(static_cast<std::int16_t>(functionKey));
  }

  TestKeyboard user;
  // The program's session is the first terminal's, as a program started
  // there with XDG_VTNR=1 follows it.
  EvdevSession session{1};
  EvdevKeyboardSource keyboard;
  EvdevKeyInjector injector;
  EvdevKeyboardStateTable keyStates{keyboard};
  PosixTickClock clock;
  FakeSystem system;
  FakeBeeper beeper{system};
  FakeDialogs dialogs{system};
  FakeWindows windows{system};
  FakePrograms programs{system};
  FakeFiles files{system};
  FakeRegistry registry{system};
  FakeUrls urls{system};
  FakeInstanceLock instanceLock{system};
  FakeUserFiles userFiles{system};
  FakeView view{system};
  AbortRequest abort;
  Platform platform;
  FormBrondel form;
  std::unique_ptr<DeviceReader> played;  // what the virtual keyboard sends
  int rests = 0;  // how often the timer went to rest

 private:
  int wake_[2] = {-1, -1};
  int nudge_ = -1;
};

}  // namespace brondel
