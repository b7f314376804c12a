// The differential run on X11: seeded sessions typed into the real program
// on a private Xvfb (with or without a window manager), the stand-in
// emulator's log split into the user's keys and the program's, and the
// program's compared with the core on the simulated platform fed the times
// the server stamped on the user's keys.
//   brondel_differential [--wm none|openbox] [the common arguments of
//       differential.h's ParseArguments]
// The control table first: the X headers define None as a macro.
#include "app/form_layout.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "differential.h"
#include "support/brondel_rig.h"

namespace {

using brondel::differential::Observed;
using brondel::differential::Options;
using brondel::differential::Session;
using brondel::differential::Step;
using brondel::testing::BrondelRig;
using brondel::testing::ChildProcess;
using brondel::testing::LoggedKey;
using brondel::testing::XClient;

std::string g_wm;  // empty: none

bool WindowManagerRuns(XClient& client) {
  Display* display = client.Get();
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &count, &after,
                                        &data) == Success &&
                     count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

void ClickStartButton(BrondelRig& rig) {
  XClient& c = rig.Client();
  const brondel::ControlLayout* button = brondel::FindControl("btnStart");
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(c.Get(), rig.BrondelWindow(), DefaultRootWindow(c.Get()),
                        button->pixels.left + button->pixels.width / 2,
                        button->pixels.top + button->pixels.height / 2, &x, &y, &child);
  XTestFakeMotionEvent(c.Get(), -1, x, y, CurrentTime);
  XTestFakeButtonEvent(c.Get(), 1, True, CurrentTime);
  XTestFakeButtonEvent(c.Get(), 1, False, 30);
  XFlush(c.Get());
}

// The stand-in away: iconified through the window manager, or withdrawn
// where there is none.
void IconifyStandIn(BrondelRig& rig) {
  XClient& c = rig.Client();
  if (g_wm.empty())
    XUnmapWindow(c.Get(), rig.StandInWindow());
  else
    XIconifyWindow(c.Get(), rig.StandInWindow(), DefaultScreen(c.Get()));
  XSync(c.Get(), False);
}

Observed RunOnX11(const Session& session, const Options& options) {
  Observed observed;
  BrondelRig rig;
  std::unique_ptr<ChildProcess> wm;
  XClient& c = rig.Client();
  if (!g_wm.empty()) {
    ChildProcess::Options wmOptions;
    wmOptions.env = {{"DISPLAY", DisplayString(c.Get())}};
    wmOptions.quiet = true;
    wm = std::make_unique<ChildProcess>(std::vector<std::string>{g_wm}, wmOptions);
    if (!XClient::WaitUntil([&] { return WindowManagerRuns(c); }, 10000)) {
      observed.problem = g_wm + " did not start";
      return observed;
    }
  }
  if (!rig.StartBrondel() || !rig.StartStandIn()) {
    observed.problem = "the program or the stand-in did not start";
    return observed;
  }
  XClient::WaitUntil([] { return false; }, 300);

  const int quietAt = brondel::differential::QuietAtMs(session, options);

  c.StartClock();
  for (const Step& step : session.steps) {
    c.At(step.atMs);
    if (step.kind == Step::kClickStart) {
      // The stand-in away first, then the click; the restore gives it the
      // focus back for what follows.
      IconifyStandIn(rig);
      XClient::WaitUntil([&] { return !c.Viewable(rig.StandInWindow()); }, 2000);
      ClickStartButton(rig);
      // The user's next key goes to the stand-in once it is back, as a
      // user would wait to see it; the oracle goes by the server's stamps,
      // so a slow restore only moves what follows.
      XClient::WaitUntil(
          [&] { return c.Viewable(rig.StandInWindow()) && c.FocusWindow() == rig.StandInWindow(); },
          2000);
      continue;
    }
    const std::string name = brondel::differential::KeysymOf(step.scan);
    if (step.kind == Step::kKeyDown)
      c.Down(name);
    else
      c.Up(name);
  }
  c.At(quietAt);

  std::vector<brondel::differential::WindowKey> log;
  for (const LoggedKey& key : rig.StandInLog()) {
    const int scan = brondel::differential::ScanOfKeysym(key.keysym);
    log.push_back({scan, scan < 0 ? -1 : brondel::differential::VirtualKeyOf(scan), key.press,
                   static_cast<double>(key.time)});
  }
  observed = brondel::differential::SplitLog(session, log);
  if (c.KeysDown() != 0 && observed.problem.empty()) {
    // Not judged by the oracle, but worth knowing.
    std::printf("note: %d keys still down at the end\n", c.KeysDown());
  }
  return observed;
}

}  // namespace

int main(int argc, char** argv) {
  brondel::differential::DriverArguments arguments;
  // NOTE: on by default. Restoring the stand-in by the start button sends
  // no keys on X11 once the window finder restores by title; until then
  // the restore keys show up as the program's and the run fails.
  arguments.options.startButton = true;
  // The button acts on its release, 30 ms after the press, and the restore
  // takes a few more: a key typed in between would reach the program's own
  // window, not the stand-in.
  arguments.options.clickLengthMs = 300;
  arguments.options.seconds = 40;
  const bool parsed = brondel::differential::ParseArguments(
      argc, argv, arguments, [](const std::string& arg, const std::function<std::string()>& value) {
        if (arg != "--wm") return false;
        g_wm = value();
        return true;
      });
  if (!parsed) return 2;
  if (g_wm == "none") g_wm.clear();
  arguments.settings.target = "x11" + (g_wm.empty() ? std::string(", no window manager") : ", " + g_wm);
  return brondel::differential::RunSessions(
      arguments, [&](const Session& s) { return RunOnX11(s, arguments.options); });
}
