#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>

namespace brondel::testing {

// A test's own connection to the server under test: it plays the user
// (XTest keys on deadlines) and looks at the result (windows, focus, keys
// down, the Scroll Lock light).
class XClient {
 public:
  explicit XClient(const std::string& displayName);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  Display* Get() const { return display_; }

  // Key events by keysym name ("Shift_L", "F5", "a"), sent at once.
  void Down(const std::string& keysym);
  void Up(const std::string& keysym);
  void Tap(const std::string& keysym);
  // Sleeps until `ms` after the clock was last started with StartClock.
  void StartClock();
  void At(int ms);

  // The first top-level window with this exact title, or 0.
  Window FindWindow(const std::string& title);
  // How many mapped top-level windows bear this exact title.
  int CountWindows(const std::string& title);
  // Polls `done` every 10 ms until it holds or `timeoutMs` passes.
  static bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

  // The server's "Scroll Lock" indicator as another client sees it; false
  // also when the keymap has no such indicator.
  bool ScrollLockLightOn();
  void SetScrollLockLight(bool on);
  // The number of keys the server holds down (XQueryKeymap).
  int KeysDown();
  Window FocusWindow();
  bool Viewable(Window window);

 private:
  KeyCode Code(const std::string& keysym);

  Display* display_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace brondel::testing
