#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/child_process.h"

namespace brondel::testing {

// A real Wayland session for one test: sway, headless (no screen, no input
// device, the software renderer), with XWayland. sway refuses to run as
// root: under root it runs as the user $BRONDEL_SWAY_USER (scripts/
// test-wayland makes one), otherwise as the user running the tests.
class SwaySession {
 public:
  SwaySession();
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // Empty when it came up; else why not, with the end of sway's log.
  const std::string& Failure() const { return failure_; }
  // The compositor's socket, by its full path (a WAYLAND_DISPLAY that any
  // user's program finds, whatever its XDG_RUNTIME_DIR).
  const std::string& WaylandSocket() const { return waylandSocket_; }
  // XWayland's display (":1"); the server starts at its first client.
  const std::string& XDisplay() const { return xDisplay_; }

 private:
  std::string dir_;
  std::string keepLog_;
  std::unique_ptr<ChildProcess> sway_;
  std::string failure_;
  std::string waylandSocket_;
  std::string xDisplay_;
};

// A keyboard plugged into that session (the virtual-keyboard protocol, with
// the standard keymap), typed on as a user would, with XClient's words.
class VirtualKeyboard {
 public:
  explicit VirtualKeyboard(const SwaySession& session);
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  // Whether the compositor took the keyboard and its keymap.
  bool Ready() const { return ready_; }
  // Each returns once the compositor has taken the key.
  void Down(const std::string& keysym);
  void Up(const std::string& keysym);
  void Tap(const std::string& keysym);
  // Sleeps until `ms` after the clock was last started with StartClock.
  void StartClock();
  void At(int ms);

 private:
  void Send(const std::string& line);

  pid_t pid_ = -1;
  int toChild_ = -1;
  std::FILE* fromChild_ = nullptr;
  bool ready_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace brondel::testing
