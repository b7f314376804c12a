// The differential run on X11: seeded sessions typed into the real program
// on a private Xvfb (with or without a window manager), the stand-in
// emulator's log split into the user's keys and the program's, and the
// program's compared with the core on the simulated platform fed the times
// the server stamped on the user's keys.
//   brondel_differential [--seconds N] [--seed S] [--sessions K]
//       [--wm openbox] [--tolerance MS] [--report-only] [--shrink-seconds N]
//       [--idle-limit] [--no-start-button]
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
using brondel::differential::RunSettings;
using brondel::differential::Session;
using brondel::differential::Step;
using brondel::differential::Transition;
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

  // When the program should be done: the oracle's last key, and some.
  brondel::differential::OracleSettings planned;
  planned.timingAdjust = options.timingAdjust;
  const int lastStep = session.steps.empty() ? 0 : session.steps.back().atMs;
  const auto expected = brondel::differential::RunOracle(session.steps, lastStep + 12'000.0, planned);
  const int quietAt =
      std::max(lastStep, expected.empty() ? 0 : static_cast<int>(expected.back().atMs)) + 1500;

  c.StartClock();
  for (const Step& step : session.steps) {
    c.At(step.atMs);
    if (step.kind == Step::kClickStart) {
      // The stand-in away first, then the click; the restore gives it the
      // focus back for what follows.
      IconifyStandIn(rig);
      XClient::WaitUntil([&] { return !c.Viewable(rig.StandInWindow()); }, 2000);
      ClickStartButton(rig);
      continue;
    }
    const std::string name = brondel::differential::KeysymOf(step.scan);
    if (step.kind == Step::kKeyDown)
      c.Down(name);
    else
      c.Up(name);
  }
  c.At(quietAt);

  // The log: the user's keys in the session's order; presses of a key the
  // user holds are its repeats; everything else is the program's.
  const std::vector<LoggedKey> log = rig.StandInLog();
  std::vector<Step> keySteps;
  for (const Step& step : session.steps)
    if (step.kind != Step::kClickStart) keySteps.push_back(step);
  std::size_t next = 0;
  std::map<std::string, bool> userDown, programDown;
  std::map<std::string, int> virtualKeys;
  for (int scan = 0; scan < 256; ++scan) {
    const std::string name = brondel::differential::KeysymOf(scan);
    if (name != "?") virtualKeys[name] = brondel::differential::VirtualKeyOf(scan);
  }
  bool haveOrigin = false;
  unsigned long origin = 0;
  std::vector<std::pair<LoggedKey, bool>> programRaw;  // event, folded away
  std::vector<double> spans;  // ms from the 1st to the 20th press of one event
  unsigned long runStart = 0;
  int runLength = 0;
  std::string runKey;
  for (const LoggedKey& key : log) {
    if (next < keySteps.size() &&
        key.keysym == brondel::differential::KeysymOf(keySteps[next].scan) &&
        key.press == (keySteps[next].kind == Step::kKeyDown)) {
      if (!haveOrigin) {
        haveOrigin = true;
        origin = key.time - static_cast<unsigned long>(keySteps[next].atMs);
      }
      Step stamped = keySteps[next++];
      stamped.atMs = static_cast<int>(key.time - origin);
      observed.userSteps.push_back(stamped);
      userDown[key.keysym] = key.press;
      continue;
    }
    if (key.press && userDown[key.keysym]) continue;  // the user's repeat
    if (!haveOrigin) continue;                       // before the session
    // The program's: measure its injections by runs of one key's presses.
    if (key.press && key.keysym == runKey) {
      if (++runLength == 20) spans.push_back(static_cast<double>(key.time - runStart));
    } else {
      runKey = key.press ? key.keysym : "";
      runStart = key.time;
      runLength = 1;
    }
    if (programDown[key.keysym] == key.press) continue;  // folded
    programDown[key.keysym] = key.press;
    const auto vk = virtualKeys.find(key.keysym);
    observed.output.push_back({vk == virtualKeys.end() ? -1 : vk->second, key.press,
                               static_cast<double>(key.time - origin)});
  }
  if (next != keySteps.size())
    observed.problem = "the stand-in saw " + std::to_string(next) + " of the user's " +
                       std::to_string(keySteps.size()) + " keys";
  if (!spans.empty()) {  // the median run
    std::sort(spans.begin(), spans.end());
    observed.injectionCostMicros = 1000.0 * spans[spans.size() / 2] / 19.0;
  }
  if (c.KeysDown() != 0 && observed.problem.empty()) {
    // Not judged by the oracle, but worth knowing.
    std::printf("note: %d keys still down at the end\n", c.KeysDown());
  }
  return observed;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // NOTE: on by default. Restoring the stand-in by the start button sends
  // no keys on X11 once the window finder restores by title; until then
  // the restore keys show up as the program's and the run fails.
  options.startButton = true;
  RunSettings settings;
  std::uint64_t seed = static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count() % 1000000007);
  if (const char* fixed = std::getenv("BRONDEL_DIFF_SEED"); fixed != nullptr && *fixed != '\0')
    seed = std::strtoull(fixed, nullptr, 10);
  int sessions = 1;
  int sessionSeconds = 40;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--seconds")
      sessionSeconds = std::atoi(value().c_str());
    else if (arg == "--seed")
      seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (arg == "--sessions")
      sessions = std::atoi(value().c_str());
    else if (arg == "--wm")
      g_wm = value();
    else if (arg == "--tolerance")
      settings.toleranceMs = std::atof(value().c_str());
    else if (arg == "--report-only")
      settings.reportOnly = true;
    else if (arg == "--shrink-seconds")
      settings.shrinkSeconds = std::atoi(value().c_str());
    else if (arg == "--idle-limit")
      options.idleLimit = true;
    else if (arg == "--no-start-button")
      options.startButton = false;
    else {
      std::fprintf(stderr, "brondel_differential: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (g_wm == "none") g_wm.clear();
  options.seconds = sessionSeconds;
  settings.target = "x11" + (g_wm.empty() ? std::string(", no window manager") : ", " + g_wm);
  int failed = 0;
  for (int n = 0; n < sessions; ++n) {
    const Session session = brondel::differential::Generate(seed + static_cast<std::uint64_t>(n), options);
    failed += brondel::differential::RunAndJudge(
        session, options, [&](const Session& s) { return RunOnX11(s, options); }, settings);
  }
  return failed == 0 ? 0 : 1;
}
