#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "window_manager.h"
#include "x_client.h"
#include "xvfb.h"

namespace brondel::testing {

// One key event as the stand-in emulator logged it.
struct LoggedKey {
  bool press;
  unsigned keyCode;
  std::string keysym;
  unsigned long time;  // server time, ms
};

// The first press of A at or after log[from] to the first release of A
// after it, in ms by the server's stamps; -1 when there is no such pair.
long FirstHoldOfA(const std::vector<LoggedKey>& log, std::size_t from = 0);

// A private X server with the real program and the stand-in emulator on it,
// bare or under a window manager.
class BrondelRig {
 public:
  explicit BrondelRig(Desktop desktop = Desktop::Bare);
  // The program on a display that is there already (XWayland under a
  // compositor), with `env` in its environment.
  BrondelRig(const std::string& displayName, std::map<std::string, std::string> env);
  ~BrondelRig();

  // The program under test: the built one, or $BRONDEL_TEST_BINARY.
  static std::string Binary();
  // Extra environment for the program, set before it starts.
  void SetEnv(const std::string& key, const std::string& value) { extraEnv_[key] = value; }
  // The program's arguments, for the copies started from now on.
  void SetArgs(std::vector<std::string> args) { args_ = std::move(args); }
  // Starts a copy of the program (`binary`, default the built one) in
  // `workingDir` and waits for its window; false if it never showed one.
  bool StartBrondel(const std::string& binary = "", const std::string& workingDir = "");
  // Starts it and returns at once, for a start that stops at a box.
  void LaunchBrondel(const std::string& binary = "", const std::string& workingDir = "");
  // Starts the program and waits for it to end; its exit status, -1 if it
  // did not end within `timeoutMs`.
  int RunSecondBrondel(int timeoutMs);
  // Starts a copy of the program with `args` and waits for it to end
  // within `timeoutMs`: its exit status (-1 if it did not end; it is then
  // killed) and what it wrote on standard error.
  int RunToEnd(const std::vector<std::string>& args, int timeoutMs, std::string& errors);
  // Where the program started by StartBrondel writes its standard error.
  std::string ErrorsPath() const { return tempDir_ + "/brondel.err"; }
  // Starts the stand-in emulator and waits until it has the focus.
  bool StartStandIn();

  XClient& Client() { return *client_; }
  Window BrondelWindow() const { return brondelWindow_; }
  Window StandInWindow() const { return standInWindow_; }
  std::vector<LoggedKey> StandInLog() const;
  // The program's widget tree, one tab-separated line per control.
  std::vector<std::vector<std::string>> Widgets() const;
  std::string WidgetText(const std::string& name) const;
  const std::string& TempDir() const { return tempDir_; }
  // Gives the keyboard focus to the program's window.
  void FocusBrondel();

  // Shift+F5, which starts a recording into F5's slot: left Shift down at 0,
  // F5 at 60-160, Shift up at 220. The clock of the client starts here.
  void PressShiftF5();

  // Shift+F5, A held 1000 ms, F5: a recording into F5's slot. The clock of
  // the client starts here.
  void RecordAHeldOneSecond();
  // How long A was held in that recording, by the server's stamps in the
  // stand-in's log (its first press to its first release); -1 when the
  // log has no such pair. A loaded machine types the 1000 ms late or
  // early, and the recording keeps what the server saw.
  long RecordedHoldMs() const;

  // The program's own configuration folder ($XDG_CONFIG_HOME/brondel).
  std::string ConfigDir() const { return tempDir_ + "/config/brondel"; }
  // Ends the program started last and waits until its window is gone.
  bool StopBrondel();
  // Sends `signal` to the program started last and waits up to `timeoutMs`
  // for it to end: its exit code, 128 + the signal that ended it, or
  // nothing if it still runs.
  std::optional<int> SignalBrondel(int signal, int timeoutMs);
  // Asks the program's window to close as the close box and the window
  // manager do (WM_DELETE_WINDOW) and waits up to `timeoutMs` for the
  // program to end: its exit code, or nothing if it still runs.
  std::optional<int> CloseBrondelWindow(int timeoutMs);
  // A right click at (x, y) of the program's window.
  void RightClickBrondel(int x, int y);

 private:
  std::map<std::string, std::string> Env() const;

  std::vector<std::string> Argv(const std::string& binary) const;

  std::map<std::string, std::string> extraEnv_;
  std::vector<std::string> args_;
  std::string displayName_;
  ChildProcess* brondel_ = nullptr;
  std::string tempDir_;
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<XClient> client_;
  std::unique_ptr<WindowManager> windowManager_;
  std::vector<std::unique_ptr<ChildProcess>> processes_;
  Window brondelWindow_ = 0;
  Window standInWindow_ = 0;
};

}  // namespace brondel::testing
