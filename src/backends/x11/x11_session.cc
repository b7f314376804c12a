#include "backends/x11/x11_session.h"

#include <X11/XKBlib.h>

#include "platform/system_error.h"

namespace brondel {

namespace {

// One trap at a time; the backend runs on the window's thread only.
std::string* trappedError = nullptr;

int RecordError(Display* display, XErrorEvent* event) {
  if (trappedError != nullptr && trappedError->empty()) {
    char text[256] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    *trappedError = text;
  }
  return 0;
}

// NOTE: Xlib's default error handler exits the process. A window that
// vanishes between a lookup and a property read is normal on a desktop, so
// stray errors outside a trap are dropped rather than fatal.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

X11Session::X11Session(const char* displayName) {
  XSetErrorHandler(IgnoreError);
  display_ = XOpenDisplay(displayName);
  if (display_ == nullptr) {
    const char* name = XDisplayName(displayName);
    openError_ = std::string("Cannot open the X display \"") +
                 (name != nullptr ? name : "") + "\".";
    return;
  }
  int opcode = 0, event = 0, error = 0;
  int major = XkbMajorVersion, minor = XkbMinorVersion;
  hasXkb_ = XkbQueryExtension(display_, &opcode, &event, &error, &major,
                              &minor) == True;
  keyCodes_.Build(display_, hasXkb_);
}

X11Session::~X11Session() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

Display* X11Session::Get() const {
  if (display_ == nullptr) throw SystemError(openError_);
  return display_;
}

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display), previous_(nullptr) {
  XSync(display_, False);
  static std::string error;
  error.clear();
  trappedError = &error;
  previous_ = XSetErrorHandler(RecordError);
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
  trappedError = nullptr;
}

std::string X11ErrorTrap::Check() {
  XSync(display_, False);
  return trappedError != nullptr ? *trappedError : std::string();
}

}  // namespace brondel
