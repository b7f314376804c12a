#pragma once

#include "backends/fake/fake_platform.h"
#include "platform/platform.h"
#include "backends/x11/posix_tick_clock.h"
#include "backends/x11/x11_key_injector.h"
#include "backends/x11/x11_keyboard_source.h"
#include "backends/x11/x11_keyboard_state_table.h"
#include "backends/x11/x11_session.h"

namespace bench {

// What the window logic runs on in this process for the figures: the real
// X11 keyboard, injector, clock and key states on the display named by
// $DISPLAY; the services the figures do not touch are the simulated ones.
struct RealX11 {
  brondel::X11Session session;
  brondel::X11KeyboardSource keyboard{session};
  brondel::X11KeyInjector injector{session};
  brondel::PosixTickClock clock;
  brondel::X11KeyboardStateTable keyStates{session};
  brondel::FakePlatform fake;

  // The platform reading the keys through `source`: `keyboard` itself or
  // a wrapper of it.
  brondel::Platform PlatformWith(brondel::KeyboardSource& source) {
    return brondel::Platform{source,        injector,      clock,
                             keyStates,     fake.beeper,   fake.dialogs,
                             fake.windows,  fake.programs, fake.files,
                             fake.registry, fake.urls,     fake.instanceLock,
                             fake.userFiles, fake.abort};
  }
};

}  // namespace bench
