#include "x_client.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <bitset>
#include <stdexcept>
#include <thread>

#include "backends/x11/x11_keyboard_state_table.h"
#include "backends/x11/x11_session.h"
#include "backends/x11/x11_window_finder.h"

namespace brondel::testing {

XClient::XClient(const std::string& displayName)
    : display_(XOpenDisplay(displayName.c_str())),
      start_(std::chrono::steady_clock::now()) {
  if (display_ == nullptr) throw std::runtime_error("cannot open " + displayName);
}

XClient::~XClient() { XCloseDisplay(display_); }

KeyCode XClient::Code(const std::string& keysym) {
  const KeySym sym = XStringToKeysym(keysym.c_str());
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (code == 0) throw std::runtime_error("no key for " + keysym);
  return code;
}

void XClient::Down(const std::string& keysym) {
  XTestFakeKeyEvent(display_, Code(keysym), True, CurrentTime);
  XFlush(display_);
}

void XClient::Up(const std::string& keysym) {
  XTestFakeKeyEvent(display_, Code(keysym), False, CurrentTime);
  XFlush(display_);
}

void XClient::Tap(const std::string& keysym) {
  Down(keysym);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Up(keysym);
}

void XClient::StartClock() { start_ = std::chrono::steady_clock::now(); }

void XClient::At(int ms) {
  std::this_thread::sleep_until(start_ + std::chrono::milliseconds(ms));
}

Window XClient::FindWindow(const std::string& title) {
  // The backend's own finder, on a session of our own.
  X11Session session(DisplayString(display_));
  X11WindowFinder finder(session);
  return static_cast<Window>(finder.FindTopLevel(title));
}

int XClient::CountWindows(const std::string& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  int matches = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
    return 0;
  for (unsigned i = 0; i < count; ++i) {
    bool found = false;
    if (X11WindowTitle(display_, children[i], found) == title && found &&
        Viewable(children[i]))
      ++matches;
  }
  if (children != nullptr) XFree(children);
  return matches;
}

bool XClient::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool XClient::ScrollLockLightOn() {
  Bool state = False;
  const Atom name = XInternAtom(display_, "Scroll Lock", False);
  XkbGetNamedIndicator(display_, name, nullptr, &state, nullptr, nullptr);
  return state == True;
}

void XClient::SetScrollLockLight(bool on) {
  const Atom name = XInternAtom(display_, "Scroll Lock", False);
  XkbSetNamedIndicator(display_, name, True, on ? True : False, False, nullptr);
  XSync(display_, False);
}

int XClient::KeysDown() {
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  int count = 0;
  for (char byte : keys) count += static_cast<int>(std::bitset<8>(static_cast<unsigned char>(byte)).count());
  return count;
}

Window XClient::FocusWindow() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

bool XClient::Viewable(Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

}  // namespace brondel::testing
