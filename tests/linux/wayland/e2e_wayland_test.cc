// The real program in a real Wayland session: a headless sway with
// XWayland, typed on through a virtual keyboard with the standard keymap.
// On the X11 backend Brondel reaches X11 windows only, and says so.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>

#include "app/wayland_notice.h"
#include "support/brondel_rig.h"
#include "wayland/sway_session.h"

namespace brondel {
namespace {

using testing::BrondelRig;
using testing::LoggedKey;
using testing::SwaySession;
using testing::VirtualKeyboard;
using testing::XClient;

constexpr char kTitle[] = "Brondel Player [Experimental]";
constexpr char kBoxTitle[] = "Brondel";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The window the compositor gave the focus to, as it tells X11 clients:
// the focus an X11 client sets itself (the stand-in does) counts only
// once the compositor agrees, and is taken back otherwise.
Window ActiveWindow(XClient& x) {
  Display* display = x.Get();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window active = 0;
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && count == 1 && format == 32)
    active = *reinterpret_cast<Window*>(data);
  if (data != nullptr) XFree(data);
  return active;
}

bool HasTheFocus(XClient& x, Window window) {
  return window != 0 && ActiveWindow(x) == window && x.FocusWindow() == window;
}

// The program on the session's XWayland, told of the compositor as a
// desktop's programs are.
std::map<std::string, std::string> WaylandEnv(const SwaySession& sway) {
  return {{"WAYLAND_DISPLAY", sway.WaylandSocket()}};
}

TEST(BrondelWaylandE2E, SaysOnceThatKeysWorkInX11WindowsOnly) {
  SwaySession sway;
  ASSERT_EQ(sway.Failure(), "");
  // NOTE: plugged in before any X11 window comes, as a keyboard is at a
  // desktop's start: XWayland takes up a keyboard that comes later only
  // some time after, and keys typed meanwhile are lost.
  VirtualKeyboard keyboard(sway);
  ASSERT_TRUE(keyboard.Ready());
  BrondelRig rig(sway.XDisplay(), WaylandEnv(sway));

  // The first start: a box, which the compositor gives the focus, before
  // the window.
  rig.LaunchBrondel();
  XClient& x = rig.Client();
  Window box = 0;
  const bool boxShown = XClient::WaitUntil(
      [&] {
        box = x.FindWindow(kBoxTitle);
        return box != 0 && x.Viewable(box) && HasTheFocus(x, box);
      },
      20000);
  ASSERT_TRUE(boxShown) << ReadFile(rig.ErrorsPath());
  keyboard.Tap("Return");  // its OK, typed as on a real keyboard
  const bool windowShown = XClient::WaitUntil(
      [&] {
        const Window window = x.FindWindow(kTitle);
        return window != 0 && x.Viewable(window) && !x.Viewable(box) &&
               rig.WidgetText("Label7") == kWaylandStatus;
      },
      20000);
  EXPECT_TRUE(windowShown) << "the window after the box, its status line saying it: \""
                           << rig.WidgetText("Label7") << "\"";
  EXPECT_NE(ReadFile(rig.ErrorsPath()).find(kWaylandLogLine), std::string::npos)
      << ReadFile(rig.ErrorsPath());
  const std::string settings = rig.ConfigDir() + "/settings.ini";
  EXPECT_NE(ReadFile(settings).find("\nWaylandNoticeShown=1\n"), std::string::npos)
      << ReadFile(settings);
  ASSERT_TRUE(rig.StopBrondel());

  // Started again: the window at once, no box; the status line says it.
  std::filesystem::remove(rig.TempDir() + "/widgets.txt");
  ASSERT_TRUE(rig.StartBrondel()) << ReadFile(rig.ErrorsPath());
  EXPECT_TRUE(XClient::WaitUntil([&] { return HasTheFocus(x, rig.BrondelWindow()); }, 5000))
      << "its window has the focus: no box";
  EXPECT_TRUE(XClient::WaitUntil([&] { return rig.WidgetText("Label7") == kWaylandStatus; }, 5000))
      << rig.WidgetText("Label7");
}

// What the stand-in got from the last press of F5 on, F5 left out.
std::vector<LoggedKey> AfterLastF5(const std::vector<LoggedKey>& log) {
  std::size_t start = log.size();
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].press && log[i].keysym == "F5") start = i;
  std::vector<LoggedKey> out;
  for (std::size_t i = start; i < log.size(); ++i)
    if (log[i].keysym != "F5") out.push_back(log[i]);
  return out;
}

TEST(BrondelWaylandE2E, RecordsAndPlaysIntoAnXWaylandWindow) {
  SwaySession sway;
  ASSERT_EQ(sway.Failure(), "");
  VirtualKeyboard k(sway);  // before the windows, as above
  ASSERT_TRUE(k.Ready());
  BrondelRig rig(sway.XDisplay(), WaylandEnv(sway));
  // The box was shown in an earlier run.
  std::filesystem::create_directories(rig.ConfigDir());
  std::ofstream(rig.ConfigDir() + "/settings.ini") << "[Brondel]\nWaylandNoticeShown=1\n";
  ASSERT_TRUE(rig.StartBrondel()) << ReadFile(rig.ErrorsPath());
  // NOTE: the compositor takes a window up (and gives it the focus) some
  // time after XWayland shows it mapped: the stand-in started before that
  // would lose the focus to the program's window.
  ASSERT_TRUE(
      XClient::WaitUntil([&] { return HasTheFocus(rig.Client(), rig.BrondelWindow()); }, 5000));
  ASSERT_TRUE(rig.StartStandIn());
  ASSERT_TRUE(
      XClient::WaitUntil([&] { return HasTheFocus(rig.Client(), rig.StandInWindow()); }, 5000))
      << "the stand-in, an XWayland window, has the focus";

  // Shift+F5, A held 1 s, F5, typed on the keyboard: a recording, which
  // the macros file holds once it ends.
  k.StartClock();
  k.Down("Shift_L");
  k.At(60);
  k.Down("F5");
  k.At(160);
  k.Up("F5");
  k.At(220);
  k.Up("Shift_L");
  k.At(400);
  k.Down("a");
  k.At(1400);
  k.Up("a");
  k.At(1700);
  k.Tap("F5");
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  ASSERT_TRUE(XClient::WaitUntil(
      [&] { return ReadFile(macros).find("\nF5: +A |") != std::string::npos; }, 5000))
      << ReadFile(macros) << ReadFile(rig.ErrorsPath());
  const long held = rig.RecordedHoldMs();
  ASSERT_GT(held, 0) << "the stand-in got the typed A too; its log:\n"
                     << ReadFile(rig.TempDir() + "/stand-in.log") << "focus "
                     << rig.Client().FocusWindow() << ", stand-in " << rig.StandInWindow();

  // F5 alone plays it into the stand-in through XTest.
  k.StartClock();
  k.At(300);
  k.Tap("F5");
  std::vector<LoggedKey> played;
  const bool over = XClient::WaitUntil(
      [&] {
        played = AfterLastF5(rig.StandInLog());
        return !played.empty() && !played.back().press && played.back().keysym == "a";
      },
      5000);
  ASSERT_TRUE(over) << played.size() << " keys played";
  long firstPress = -1, firstRelease = -1;
  for (const LoggedKey& key : played) {
    EXPECT_EQ(key.keysym, "a");
    if (key.press && firstPress < 0) firstPress = static_cast<long>(key.time);
    if (!key.press && firstRelease < 0) firstRelease = static_cast<long>(key.time);
  }
  const long gap = firstRelease - firstPress;
  std::printf("under sway: recorded %ld ms, played %ld ms (adjustment 300)\n", held, gap);
  EXPECT_NEAR(static_cast<double>(gap), static_cast<double>(held - 300), 100);
  EXPECT_EQ(rig.Client().KeysDown(), 0);
}

}  // namespace
}  // namespace brondel
