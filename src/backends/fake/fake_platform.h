#pragma once

#include "backends/fake/fake_services.h"
#include "backends/fake/fake_time.h"
#include "platform/platform.h"

namespace brondel {

// The simulated platform, every service in memory and deterministic: the
// time model and the service stubs wired together.
struct FakePlatform {
  FakePlatform() {
    keyboard.abortRequest = &abort;
    view.clock = &clock;
  }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  FakeSystem system;
  AbortRequest abort;
  FakeClock clock;
  FakeKeyboard keyboard{system, clock};
  FakeInjector injector{system, clock};
  FakeKeyStates keyStates{system};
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

  Platform AsPlatform() {
    return Platform{keyboard, injector, clock,    keyStates, beeper,
                    dialogs,  windows,  programs, files,     registry,
                    urls,     instanceLock, userFiles, abort};
  }
};

}  // namespace brondel
