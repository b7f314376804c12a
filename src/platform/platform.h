#pragma once

#include "platform/abort_request.h"
#include "platform/beeper.h"
#include "platform/file_finder.h"
#include "platform/instance_lock.h"
#include "platform/key_injector.h"
#include "platform/keyboard_source.h"
#include "platform/keyboard_state_table.h"
#include "platform/message_dialog.h"
#include "platform/program_starter.h"
#include "platform/registry.h"
#include "platform/tick_clock.h"
#include "platform/url_opener.h"
#include "platform/user_files.h"
#include "platform/window_finder.h"

namespace brondel {

// Every system service the logic uses, by reference. A backend owns the real
// ones and hands this to the window logic; tests hand it the fakes.
struct Platform {
  KeyboardSource& keyboard;
  KeyInjector& injector;
  TickClock& clock;
  KeyboardStateTable& keyStates;
  Beeper& beeper;
  MessageDialog& dialogs;
  WindowFinder& windows;
  ProgramStarter& programs;
  FileFinder& files;
  Registry& registry;
  UrlOpener& urls;
  InstanceLock& instanceLock;
  UserFiles& userFiles;
  // Raised by the backend when the program is ended from outside.
  AbortRequest& abort;
};

}  // namespace brondel
