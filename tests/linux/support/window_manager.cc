#include "window_manager.h"

#include <X11/Xlib.h>

#include <filesystem>
#include <stdexcept>

#include "x_client.h"

namespace brondel::testing {

namespace {

// Whether the window manager has taken `window` in hand: it puts WM_STATE on
// every client it manages.
bool Managed(Display* display, Window window) {
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, window, wmState, 0, 2, False,
                                        wmState, &type, &format, &count, &after,
                                        &data) == Success &&
                     type == wmState;
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

const char* DesktopName(Desktop desktop) {
  return desktop == Desktop::Openbox ? "Openbox" : "Bare";
}

WindowManager::WindowManager(const std::string& displayName,
                             const std::string& homeDir) {
  std::filesystem::create_directories(homeDir);
  ChildProcess::Options options;
  options.env = {{"DISPLAY", displayName},
                 {"HOME", homeDir},
                 {"XDG_CONFIG_HOME", homeDir + "/.config"},
                 {"XDG_CACHE_HOME", homeDir + "/.cache"}};
  options.quiet = true;
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"openbox", "--sm-disable"}, options);
  // NOTE: openbox announces itself on the root before it handles requests,
  // and a window mapped in between is never managed (nor shown). Ready is
  // therefore when a probe window of ours got managed; its map request is
  // repeated in case the first one fell into that gap.
  XClient client(displayName);
  Display* display = client.Get();
  const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display),
                                           0, 0, 10, 10, 0, 0, 0);
  int polls = 0;
  const bool ready = XClient::WaitUntil(
      [&] {
        if (polls++ % 50 == 0) {
          XMapWindow(display, probe);
          XSync(display, False);
        }
        return Managed(display, probe);
      },
      15000);
  XDestroyWindow(display, probe);
  XSync(display, False);
  if (!ready) throw std::runtime_error("openbox did not take over " + displayName);
}

}  // namespace brondel::testing
