#include "backends/x11/x11_window_finder.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

#include "platform/system_error.h"

namespace brondel {

namespace {

// A property's bytes as text; false when the window has no such property of
// that type.
bool ReadTextProperty(Display* display, Window window, Atom property,
                      Atom type, std::string& text) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type,
                         &actualType, &format, &count, &after,
                         &data) != Success)
    return false;
  const bool ok = actualType == type && format == 8 && data != nullptr;
  if (ok) text.assign(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) XFree(data);
  return ok;
}

// The ICCCM state a window manager keeps on a client window: NormalState,
// IconicState, or WithdrawnState when it has none.
long WmState(Display* display, Window window) {
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long state = WithdrawnState;
  if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type,
                         &format, &count, &after, &data) == Success &&
      type == wmState && format == 32 && count >= 1 && data != nullptr)
    state = reinterpret_cast<const long*>(data)[0];
  if (data != nullptr) XFree(data);
  return state;
}

bool Mapped(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state != IsUnmapped;
}

bool Viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Whether the keyboard focus is on `window` or inside it (a toolkit may
// focus a child of its top-level window).
bool HasFocus(Display* display, Window window) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  for (int depth = 0; depth < 8 && focus != None && focus != PointerRoot;
       ++depth) {
    if (focus == window) return true;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, focus, &root, &parent, &children, &count))
      return false;
    if (children != nullptr) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return false;
}

}  // namespace

std::string X11WindowTitle(Display* display, Window window, bool& found) {
  std::string title;
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  found = ReadTextProperty(display, window, netName, utf8, title) ||
          ReadTextProperty(display, window, XA_WM_NAME, XA_STRING, title);
  return title;
}

Window X11WindowFinder::Search(Display* display, Window parent,
                               std::string_view title, int depth) {
  Window root = 0, parentOut = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
    return 0;
  Window match = 0;
  // Stacking order lists the bottom first; the topmost match is the one a
  // user would call "the" window, as on Windows.
  for (unsigned i = count; i-- > 0 && match == 0;) {
    bool found = false;
    const std::string name = X11WindowTitle(display, children[i], found);
    if (found && name == title) match = children[i];
  }
  for (unsigned i = count; depth > 0 && i-- > 0 && match == 0;)
    match = Search(display, children[i], title, depth - 1);
  if (children != nullptr) XFree(children);
  return match;
}

NativeWindow X11WindowFinder::FindTopLevel(std::string_view title) {
  Display* display = session_.Get();
  X11ErrorTrap trap(display);  // windows may vanish while we look
  // NOTE: the tree is read in one piece. A window manager that hands a
  // window from its frame back to the root (or takes it in) between our
  // reading the root's children and the frame's would hide it from both
  // reads, and the start button would then start a second emulator.
  XGrabServer(display);
  struct Ungrab {
    Display* display;
    ~Ungrab() {
      XUngrabServer(display);
      XFlush(display);
    }
  } ungrab{display};
  return Search(display, DefaultRootWindow(display), title, 1);
}

bool X11WindowFinder::WindowManagerCanActivate(Display* display) {
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool can = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0,
                         4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_ATOM && format == 32 && data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !can; ++i) can = atoms[i] == active;
  }
  if (data != nullptr) XFree(data);
  return can;
}

void X11WindowFinder::Activate(Display* display, Window window,
                               bool mapWithdrawn) {
  X11ErrorTrap trap(display);
  if (WindowManagerCanActivate(display)) {
    // NOTE: a withdrawn window (unmapped by its program, not iconified) is
    // no longer the window manager's, which ignores requests about it:
    // mapping it hands it back first. The map request reaches the manager
    // before the activation below, as both go through the server in order.
    if (mapWithdrawn && !Mapped(display, window) &&
        WmState(display, window) != IconicState)
      XMapRaised(display, window);
    // Source 2 ("pager"): a request on the user's behalf, which window
    // managers honour even though this program does not have the focus.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type =
        XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    // NOTE: without a window manager nobody else maps or focuses windows; an
    // iconified or withdrawn window is simply unmapped.
    XMapRaised(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
  }
  const std::string error = trap.Check();
  if (!error.empty()) throw SystemError(error);
}

void X11WindowFinder::ActivateByTitle(std::string_view title) {
  Display* display = session_.Get();
  const auto window = static_cast<Window>(FindTopLevel(title));
  if (window == 0)
    throw SystemError("No window is titled \"" + std::string(title) + "\".");
  Activate(display, window, false);
}

void X11WindowFinder::RestoreByTitle(std::string_view title) {
  Display* display = session_.Get();
  const auto window = static_cast<Window>(FindTopLevel(title));
  if (window == 0)
    throw SystemError("No window is titled \"" + std::string(title) + "\".");
  Activate(display, window, true);
  // The window manager restores and focuses it in its own time; give it a
  // moment, bounded as on Windows, so that a refusal cannot hang the button.
  X11ErrorTrap trap(display);  // it may close meanwhile
  for (int waited = 0; waited < 250; ++waited) {
    if (Viewable(display, window) && HasFocus(display, window)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace brondel
