// The real program on a private Xvfb, driven by injected keys, playing into
// the stand-in emulator.
// gtest, Qt and the control table first: the X headers define None, Bool
// and Status as macros.
#include <gtest/gtest.h>

#include <QImage>

#include "app/form_layout.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "backends/x11/x11_window_finder.h"
#include "support/brondel_rig.h"

namespace brondel {
namespace {

using testing::BrondelRig;
using testing::LoggedKey;
using testing::XClient;

// What the stand-in received from the press of F5 at or after `from` on,
// F5 itself left out.
std::vector<LoggedKey> AfterTrigger(const std::vector<LoggedKey>& log) {
  std::size_t start = log.size();
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].press && log[i].keysym == "F5") start = i;  // the last F5 press
  std::vector<LoggedKey> out;
  for (std::size_t i = start; i < log.size(); ++i)
    if (log[i].keysym != "F5") out.push_back(log[i]);
  return out;
}

// Presses of A, then releases of A, nothing else; the gap from the first
// press to the first release in ms.
long PlaybackGap(const std::vector<LoggedKey>& events) {
  EXPECT_FALSE(events.empty());
  std::size_t firstRelease = events.size();
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].keysym, "a") << "event " << i;
    if (!events[i].press && firstRelease == events.size()) firstRelease = i;
    if (firstRelease < i) {
      EXPECT_FALSE(events[i].press) << "press after release";
    }
  }
  if (events.empty() || firstRelease == 0 || firstRelease == events.size()) {
    for (const LoggedKey& key : events)
      std::printf("  %s %s %lu\n", key.press ? "press" : "release", key.keysym.c_str(), key.time);
    return -1;
  }
  return static_cast<long>(events[firstRelease].time - events[0].time);
}

// Plays F5 (pressed now) and waits, at most `waitMs`, until its playback
// is over: something was played, every key it pressed is up again, and
// nothing more has come for 300 ms (longer than any gap with every key up
// in the macros played here).
std::vector<LoggedKey> PlayF5(BrondelRig& rig, int waitMs) {
  XClient& c = rig.Client();
  c.StartClock();
  c.Down("F5");
  c.At(100);
  c.Up("F5");
  std::size_t seen = 0;
  auto quietSince = std::chrono::steady_clock::now();
  const auto over = [&] {
    const std::vector<LoggedKey> played = AfterTrigger(rig.StandInLog());
    const auto now = std::chrono::steady_clock::now();
    if (played.size() != seen) {
      seen = played.size();
      quietSince = now;
    }
    std::map<std::string, int> down;
    for (const LoggedKey& key : played) down[key.keysym] += key.press ? 1 : -1;
    for (const auto& [keysym, count] : down)
      if (count > 0) return false;
    return !played.empty() && now - quietSince >= std::chrono::milliseconds(300);
  };
  XClient::WaitUntil(over, waitMs);
  return AfterTrigger(rig.StandInLog());
}

TEST(BrondelE2E, RecordsAndPlaysIntoTheFocusedWindow) {
  BrondelRig rig;
  rig.Client().SetScrollLockLight(true);
  ASSERT_TRUE(rig.StartBrondel());
  EXPECT_FALSE(rig.Client().ScrollLockLightOn()) << "start-up switches it off";
  ASSERT_TRUE(rig.StartStandIn());

  XClient& c = rig.Client();
  c.StartClock();
  bool onWhileRecording = false;
  {
    // The recording runs while the keys are typed; look at the light midway.
    std::thread typist([&] { rig.RecordAHeldOneSecond(); });
    XClient watcher(DisplayString(c.Get()));
    watcher.StartClock();
    watcher.At(900);
    onWhileRecording = watcher.ScrollLockLightOn();
    typist.join();
  }
  EXPECT_TRUE(onWhileRecording);
  EXPECT_TRUE(XClient::WaitUntil([&] { return !c.ScrollLockLightOn(); }, 2000));
  c.At(2300);  // F5 was up for a while: the next press is a new one

  const long gap = PlaybackGap(PlayF5(rig, 2000));
  const long held = rig.RecordedHoldMs();
  std::printf("playback gap %ld ms (recorded %ld ms, adjustment 300)\n", gap, held);
  EXPECT_NEAR(static_cast<double>(gap), static_cast<double>(held - 300), 40);
  EXPECT_EQ(c.KeysDown(), 0);
  EXPECT_FALSE(c.ScrollLockLightOn());
}

// The changes of each key, repeats of one event folded: "+z -z +x".
std::string KeyChanges(const std::vector<LoggedKey>& events) {
  std::string text;
  std::map<std::string, bool> down;
  for (const LoggedKey& key : events) {
    if (down[key.keysym] == key.press) continue;  // one of an event's 20
    down[key.keysym] = key.press;
    text += (text.empty() ? "" : " ") + std::string(key.press ? "+" : "-") + key.keysym + "/" +
            std::to_string(key.keyCode);
  }
  return text;
}

// RecordKeys in settings.ini chooses what a recording holds: with the
// default, Z, X and Space are left out; with all, they are recorded, kept in
// the macros file by name, and played with their own key codes (evdev
// numbering: Z 52, X 53, Space 65).
TEST(BrondelE2E, RecordKeysAllRecordsAndPlaysZXAndSpace) {
  struct Case {
    const char* settings;  // null: a fresh folder
    const char* played;
  };
  const Case cases[] = {
      {nullptr, "+a/38 -a/38"},
      {"[Brondel]\nRecordKeys=all\n",
       "+z/52 -z/52 +x/53 -x/53 +space/65 -space/65 +a/38 -a/38"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.settings != nullptr ? test.settings : "fresh folder");
    BrondelRig rig;
    if (test.settings != nullptr) {
      std::filesystem::create_directories(rig.ConfigDir());
      std::ofstream(rig.ConfigDir() + "/settings.ini") << test.settings;
    }
    ASSERT_TRUE(rig.StartBrondel());
    ASSERT_TRUE(rig.StartStandIn());
    XClient& c = rig.Client();
    rig.PressShiftF5();
    int at = 400;
    for (const char* key : {"z", "x", "space", "a"}) {
      c.At(at);
      c.Down(key);
      c.At(at + 100);
      c.Up(key);
      at += 200;
    }
    c.At(at + 200);
    c.Tap("F5");
    ASSERT_TRUE(XClient::WaitUntil([&] { return !c.ScrollLockLightOn(); }, 2000));
    const std::string macros = rig.ConfigDir() + "/macros.txt";
    ASSERT_TRUE(XClient::WaitUntil([&] { return std::filesystem::exists(macros); }, 2000));
    std::ifstream in(macros);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(file.find(test.settings != nullptr ? "F5: +Z |" : "F5: +A |"), std::string::npos)
        << file;
    c.At(at + 700);
    EXPECT_EQ(KeyChanges(PlayF5(rig, 1500)), test.played);
    EXPECT_EQ(c.KeysDown(), 0);
  }
}

TEST(BrondelE2E, RightShiftEndsThePlaybackWithNoKeyLeftDown) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  rig.RecordAHeldOneSecond();
  XClient& c = rig.Client();
  c.At(2300);

  c.StartClock();
  c.Down("F5");
  c.At(100);
  c.Up("F5");
  c.At(300);
  c.Down("Shift_R");
  c.At(600);
  c.Up("Shift_R");
  c.At(1500);
  const std::vector<LoggedKey> log = rig.StandInLog();
  std::vector<LoggedKey> played;
  for (const LoggedKey& key : AfterTrigger(log))
    if (key.keysym == "a") played.push_back(key);
  const long gap = PlaybackGap(played);
  EXPECT_GE(gap, 0);
  EXPECT_LT(gap, 600) << "the wait was cut short";
  EXPECT_EQ(c.KeysDown(), 0);
}

// How long each key was held, and kept up between two of its presses, by
// the server's time stamps. Repeated presses of a held key and releases of
// a key that is up add nothing.
struct KeyTimes {
  std::vector<long> holds;
  std::vector<long> ups;
};
std::map<std::string, KeyTimes> HoldsAndUps(const std::vector<LoggedKey>& events) {
  std::map<std::string, KeyTimes> times;
  std::map<std::string, unsigned long> since;  // the last change of state
  std::map<std::string, bool> down;
  for (const LoggedKey& key : events) {
    bool& isDown = down[key.keysym];
    if (key.press == isDown) continue;
    if (since.count(key.keysym) != 0) {
      const long span = static_cast<long>(key.time - since[key.keysym]);
      (key.press ? times[key.keysym].ups : times[key.keysym].holds).push_back(span);
    }
    isDown = key.press;
    since[key.keysym] = key.time;
  }
  return times;
}

// Taps far shorter than the adjustment, one key tapped twice in quick
// succession and a chord released together: played at 300 they would all collapse to
// nothing, but each key is still held, and kept up, the minimum key time.
TEST(BrondelE2E, PlayedKeysLastTheMinimumKeyTime) {
  struct Case {
    std::vector<std::string> args;
    long minKeyTime;
  };
  const Case cases[] = {
      {{}, 40},                         // the default
      {{"--min-key-time", "100"}, 100},  // set on the command line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minKeyTime);
    BrondelRig rig;
    rig.SetArgs(c.args);
    ASSERT_TRUE(rig.StartBrondel());
    ASSERT_TRUE(rig.StartStandIn());
    XClient& x = rig.Client();
    x.StartClock();
    x.Down("Shift_L");
    x.At(60);
    x.Down("F5");
    x.At(160);
    x.Up("F5");
    x.At(220);
    x.Up("Shift_L");
    // Gaps of 50 ms: short enough to vanish at 300, long enough for the
    // recorder to see each change on a busy machine.
    x.At(400);
    x.Down("a");  // a 50 ms tap
    x.At(450);
    x.Up("a");
    x.At(500);
    x.Down("a");  // ...and the same key again 50 ms later
    x.At(550);
    x.Up("a");
    x.At(650);
    x.Down("s");  // a chord, released together
    x.Down("d");
    x.At(700);
    x.Up("s");
    x.Up("d");
    x.At(850);
    x.Down("F5");
    x.At(950);
    x.Up("F5");
    // The recording has ended when the light goes out.
    ASSERT_TRUE(XClient::WaitUntil([&] { return !x.ScrollLockLightOn(); }, 5000));
    x.StartClock();
    x.At(300);

    const std::vector<LoggedKey> played = PlayF5(rig, 2500);
    std::map<std::string, KeyTimes> times = HoldsAndUps(played);
    EXPECT_EQ(times["a"].holds.size(), 2u);
    EXPECT_EQ(times["a"].ups.size(), 1u);
    EXPECT_EQ(times["s"].holds.size(), 1u);
    EXPECT_EQ(times["d"].holds.size(), 1u);
    for (const auto& [key, spans] : times) {
      for (const long hold : spans.holds) {
        std::printf("%s held %ld ms\n", key.c_str(), hold);
        EXPECT_GE(hold, c.minKeyTime - 1) << key;
      }
      for (const long up : spans.ups) {
        std::printf("%s up %ld ms\n", key.c_str(), up);
        EXPECT_GE(up, c.minKeyTime - 1) << key;
      }
    }
    EXPECT_EQ(x.KeysDown(), 0);
  }
}

// --help, --version and a bad option answer on the terminal and need no X
// display; a bad option opens no window where there is one.
TEST(BrondelCommandLine, AnswersWithoutADisplay) {
  struct Case {
    std::string args;
    int status;
    std::string out;  // what stdout starts with
    std::string err;  // stderr, whole
  };
  const std::string bad = "brondel: --min-key-time must be a whole number of "
                          "milliseconds from 0 to 1000, not ";
  const Case cases[] = {
      {"--help", 0, "Usage: brondel [OPTION]...\n", ""},
      {"--version", 0, "Brondel " BRONDEL_VERSION "\n", ""},
      {"--min-key-time 1001", 2, "", bad + "\"1001\"\n"},
      {"--min-key-time=-5", 2, "", bad + "\"-5\"\n"},
      {"--min-key-time", 2, "",
       "brondel: --min-key-time needs a whole number of milliseconds from 0 to "
       "1000\n"},
      {"--frobnicate", 2, "", "brondel: unknown option \"--frobnicate\" (see --help)\n"},
      {"--input wayland", 2, "", "brondel: --input must be auto, x11 or evdev, not \"wayland\"\n"},
  };
  char name[] = "/tmp/brondel-args-XXXXXX";
  const std::string dir = mkdtemp(name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                                std::string(BRONDEL_BINARY) + " " + c.args +
                                " >" + dir + "/out 2>" + dir + "/err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    std::ifstream outFile(dir + "/out");
    std::ifstream errFile(dir + "/err");
    const std::string out((std::istreambuf_iterator<char>(outFile)), {});
    const std::string err((std::istreambuf_iterator<char>(errFile)), {});
    if (c.out.empty()) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(out.substr(0, c.out.size()), c.out);
    }
    EXPECT_EQ(err, c.err);
  }
  std::filesystem::remove_all(dir);

  // The device backend asked for where the kernel has no uinput (this
  // machine's; the guest suite has it): one line naming the file, exit 2,
  // never the X11 backend instead.
  if (access("/dev/uinput", F_OK) != 0) {
    const std::string command = "env -u WAYLAND_DISPLAY " + std::string(BRONDEL_BINARY) +
                                " --input evdev --no-save 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << said;
    EXPECT_EQ(said,
              "brondel: the kernel's input devices cannot be used: /dev/uinput: No such file "
              "or directory (the kernel's uinput module is not loaded)\n");
  }

  BrondelRig rig;
  rig.SetArgs({"--min-key-time", "abc"});
  EXPECT_EQ(rig.RunSecondBrondel(10000), 2);
  EXPECT_FALSE(std::filesystem::exists(rig.TempDir() + "/second-widgets.txt"))
      << "a bad option showed a window";
}

TEST(BrondelE2E, SliderChangesTheLabelAndTheGap) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  EXPECT_EQ(rig.WidgetText("lblTiming"), "Adjust Timing: 300 Ticks");
  XClient& c = rig.Client();
  rig.FocusBrondel();
  c.At(0);
  const struct {
    const char* key;
    const char* label;
  } steps[] = {
      {"Tab", "Adjust Timing: 300 Ticks"},  // focus from the button to the slider
      {"End", "Adjust Timing: 5000 Ticks"},
      {"Home", "Adjust Timing: 0 Ticks"},
      {"Right", "Adjust Timing: 1 Ticks"},   // the small step
      {"Next", "Adjust Timing: 11 Ticks"},   // Page Down: the large step
      {"Left", "Adjust Timing: 10 Ticks"},
      {"Prior", "Adjust Timing: 0 Ticks"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    c.Tap(step.key);
    EXPECT_TRUE(XClient::WaitUntil(
        [&] { return rig.WidgetText("lblTiming") == step.label; }, 3000))
        << rig.WidgetText("lblTiming");
  }

  ASSERT_TRUE(rig.StartStandIn());
  rig.RecordAHeldOneSecond();
  c.At(2300);
  const long gap = PlaybackGap(PlayF5(rig, 2300));
  const long held = rig.RecordedHoldMs();
  std::printf("playback gap %ld ms (recorded %ld ms, adjustment 0)\n", gap, held);
  EXPECT_NEAR(static_cast<double>(gap), static_cast<double>(held), 40);
}

TEST(BrondelE2E, SecondCopyEndsAtOnceAndLeavesScrollLockAlone) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  rig.Client().SetScrollLockLight(true);
  EXPECT_EQ(rig.RunSecondBrondel(10000), 0);
  EXPECT_TRUE(rig.Client().ScrollLockLightOn());
  EXPECT_FALSE(std::filesystem::exists(rig.TempDir() + "/second-widgets.txt"))
      << "the second copy showed a window";
}

// The start button, on a bare server and under a window manager: what
// brings a window back differs between the two.
class StartButtonE2E : public ::testing::TestWithParam<testing::Desktop> {
 protected:
  // A mouse click on the button's middle.
  static void ClickStart(BrondelRig& rig) {
    XClient& c = rig.Client();
    const ControlLayout* button = FindControl("btnStart");
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(c.Get(), rig.BrondelWindow(), DefaultRootWindow(c.Get()),
                          button->pixels.left + button->pixels.width / 2,
                          button->pixels.top + button->pixels.height / 2, &x, &y,
                          &child);
    XTestFakeMotionEvent(c.Get(), -1, x, y, CurrentTime);
    XTestFakeButtonEvent(c.Get(), 1, True, CurrentTime);
    XTestFakeButtonEvent(c.Get(), 1, False, 50);
    XFlush(c.Get());
  }
};

INSTANTIATE_TEST_SUITE_P(Desktops, StartButtonE2E,
                         ::testing::Values(testing::Desktop::Bare,
                                           testing::Desktop::Openbox),
                         [](const auto& desktop) {
                           return std::string(testing::DesktopName(desktop.param));
                         });

TEST_P(StartButtonE2E, RestoresTheRunningEmulatorWithoutStrayKeys) {
  BrondelRig rig(GetParam());
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  Display* display = c.Get();
  if (GetParam() == testing::Desktop::Openbox) {
    XIconifyWindow(display, rig.StandInWindow(), DefaultScreen(display));
  } else {
    XUnmapWindow(display, rig.StandInWindow());  // withdrawn: nobody to iconify it
  }
  XSync(display, False);
  ASSERT_TRUE(XClient::WaitUntil([&] { return !c.Viewable(rig.StandInWindow()); }, 5000));
  const std::size_t before = rig.StandInLog().size();

  rig.FocusBrondel();
  c.Down("Alt_L");
  c.Tap("s");
  c.Up("Alt_L");
  EXPECT_TRUE(XClient::WaitUntil(
      [&] {
        return c.Viewable(rig.StandInWindow()) &&
               c.FocusWindow() == rig.StandInWindow();
      },
      5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Only the user's own Alt may come up in the restored window: nothing was
  // pressed in it (Alt+Space opens a window manager's window menu).
  const std::vector<LoggedKey> log = rig.StandInLog();
  for (std::size_t i = before; i < log.size(); ++i)
    EXPECT_FALSE(log[i].press) << "the emulator got a press of " << log[i].keysym;
  // No menu holds the keyboard: the user's next keys reach the emulator.
  const int grab = XGrabKeyboard(display, DefaultRootWindow(display), False,
                                 GrabModeAsync, GrabModeAsync, CurrentTime);
  EXPECT_EQ(grab, GrabSuccess) << "something holds the keyboard (a window menu?)";
  if (grab == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
  XSync(display, False);
  c.Tap("d");
  EXPECT_TRUE(XClient::WaitUntil(
      [&] {
        for (const LoggedKey& key : rig.StandInLog())
          if (key.keysym == "d" && !key.press) return true;
        return false;
      },
      3000))
      << "the next key did not reach the emulator";
  EXPECT_EQ(c.KeysDown(), 0);
}

TEST_P(StartButtonE2E, StartsTheProgramInTheToolsFolder) {
  BrondelRig rig(GetParam());
  const std::string folder = rig.TempDir() + "/tool";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(BRONDEL_BINARY, folder + "/brondel");
  // A name that quoting by the Windows rules cannot carry through their own
  // split of a program name (which knows no escapes).
  const std::string fake = folder + "/Psx \"Dual\" \\\" $(x) & VGS.EXE";
  std::ofstream(fake)
      << "#!/bin/sh\n{ echo \"$0\"; pwd; } > \"$(dirname \"$0\")/started.txt\"\n";
  chmod(fake.c_str(), 0755);
  ASSERT_TRUE(rig.StartBrondel(folder + "/brondel", rig.TempDir()));

  ClickStart(rig);
  ASSERT_TRUE(XClient::WaitUntil(
      [&] { return std::filesystem::exists(folder + "/started.txt"); }, 5000));
  XClient::WaitUntil([] { return false; }, 200);
  std::ifstream startedFile(folder + "/started.txt");
  std::string started, in;
  std::getline(startedFile, started);
  std::getline(startedFile, in);
  EXPECT_EQ(started, fake);
  // In its own folder (an emulator looks for its BIOS beside itself), not
  // in the one Brondel was started from.
  EXPECT_EQ(in, std::filesystem::canonical(folder).string());
}

TEST_P(StartButtonE2E, StartsTheRegistrysUnquotedPathOrSaysWhyNot) {
  BrondelRig rig(GetParam());
  // A Wine prefix whose registry names the emulator without quotes, as
  // installers write it, and a wine that notes what it was asked to run.
  const std::string prefix = rig.TempDir() + "/prefix";
  std::filesystem::create_directories(prefix + "/drive_c");
  std::filesystem::create_directories(prefix + "/dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
  std::ofstream(prefix + "/system.reg")
      << "WINE REGISTRY Version 2\n\n#arch=win32\n\n"
         "[Software\\\\Connectix\\\\Connectix Virtual Game Station\\\\General] 1\n"
         "\"Location\"=\"C:\\\\Program Files\\\\VGS\\\\vgs.exe\"\n";
  const std::string bin = rig.TempDir() + "/bin";
  std::filesystem::create_directory(bin);
  std::ofstream(bin + "/wine")
      << "#!/bin/sh\n{ for a; do printf '%s\\n' \"$a\"; done; pwd; } > \"$(dirname \"$0\")/wine.txt\"\n";
  chmod((bin + "/wine").c_str(), 0755);
  rig.SetEnv("WINEPREFIX", prefix);
  rig.SetEnv("PATH", bin + ":" + std::getenv("PATH"));
  ASSERT_TRUE(rig.StartBrondel());
  XClient& c = rig.Client();

  // Nothing installed there yet: a box says so, and nothing is run. The
  // focus is elsewhere, as when the click is the one that activates the
  // window: the box then has no window to belong to.
  XSetInputFocus(c.Get(), None, RevertToNone, CurrentTime);
  XSync(c.Get(), False);
  XClient::WaitUntil([] { return false; }, 300);
  ClickStart(rig);
  // Qt keeps an unmapped window of that title too: look for a shown one,
  // at the top or inside a window manager's frame.
  const auto boxShown = [&] {
    Window root = 0, parent = 0;
    Window* frames = nullptr;
    unsigned count = 0;
    bool shown = false;
    XQueryTree(c.Get(), DefaultRootWindow(c.Get()), &root, &parent, &frames, &count);
    for (unsigned i = 0; i < count && !shown; ++i) {
      Window* children = nullptr;
      unsigned childCount = 0;
      XQueryTree(c.Get(), frames[i], &root, &parent, &children, &childCount);
      for (unsigned j = 0; j <= childCount && !shown; ++j) {
        const Window window = j < childCount ? children[j] : frames[i];
        bool titled = false;
        shown = X11WindowTitle(c.Get(), window, titled) == kAppTitle && titled &&
                c.Viewable(window);
      }
      if (children != nullptr) XFree(children);
    }
    if (frames != nullptr) XFree(frames);
    return shown;
  };
  EXPECT_TRUE(XClient::WaitUntil(boxShown, 5000)) << "a start that failed looked like one that worked";
  XClient::WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(std::filesystem::exists(bin + "/wine.txt"));
  c.Tap("Return");
  EXPECT_TRUE(XClient::WaitUntil([&] { return !boxShown(); }, 5000));
  XClient::WaitUntil([] { return false; }, 300);  // the box's loop winds down
  ASSERT_NE(c.FindWindow(std::string(MainForm().title)), 0u)
      << "closing the box ended the program";
  rig.FocusBrondel();

  // Installed, with a stray C:\Program beside it: the full name is run.
  std::ofstream(prefix + "/drive_c/Program") << "MZ";
  std::filesystem::create_directories(prefix + "/drive_c/Program Files/VGS");
  std::ofstream(prefix + "/drive_c/Program Files/VGS/VGS.EXE") << "MZ";
  c.Down("Alt_L");
  c.Tap("s");
  c.Up("Alt_L");
  ASSERT_TRUE(XClient::WaitUntil(
      [&] { return std::filesystem::exists(bin + "/wine.txt"); }, 5000));
  XClient::WaitUntil([] { return false; }, 200);
  std::ifstream args(bin + "/wine.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(args, line);) lines.push_back(line);
  // Run in the folder of the program file the line names, as Wine maps it.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "C:\\Program Files\\VGS\\vgs.exe",
                       std::filesystem::canonical(prefix + "/drive_c/Program Files/VGS").string()}));
  EXPECT_FALSE(boxShown());
}

TEST(BrondelE2E, CreditsLineShowsItsBoxThenOpensThePage) {
  BrondelRig rig;
  // The desktop's opener, replaced by one that notes what it was asked.
  const std::string bin = rig.TempDir() + "/bin";
  std::filesystem::create_directory(bin);
  const std::string opener = bin + "/xdg-open";
  std::ofstream(opener) << "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/opened.txt\"\n";
  chmod(opener.c_str(), 0755);
  rig.SetEnv("PATH", bin + ":" + std::getenv("PATH"));
  ASSERT_TRUE(rig.StartBrondel());

  XClient& c = rig.Client();
  const ControlLayout* credits = FindControl("lblCredits");
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(c.Get(), rig.BrondelWindow(), DefaultRootWindow(c.Get()),
                        credits->pixels.left + 10, credits->pixels.top + 7, &x, &y, &child);
  XTestFakeMotionEvent(c.Get(), -1, x, y, CurrentTime);
  XTestFakeButtonEvent(c.Get(), 1, True, CurrentTime);
  XTestFakeButtonEvent(c.Get(), 1, False, 50);
  XFlush(c.Get());
  // The box bears the window's title; the page waits until it is closed.
  const std::string title(MainForm().title);
  ASSERT_TRUE(XClient::WaitUntil([&] { return c.CountWindows(title) == 2; }, 5000));
  XClient::WaitUntil([] { return false; }, 500);
  EXPECT_FALSE(std::filesystem::exists(bin + "/opened.txt"));
  c.Tap("Return");  // the box has the focus: Return presses its OK
  EXPECT_TRUE(XClient::WaitUntil([&] { return c.CountWindows(title) == 1; }, 5000));
  EXPECT_TRUE(XClient::WaitUntil(
      [&] { return std::filesystem::exists(bin + "/opened.txt"); }, 5000));
  std::string url;
  std::getline(std::ifstream(bin + "/opened.txt"), url);
  EXPECT_EQ(url, Credits().url);
}

// Looks for the control `name` in the program's widget tree.
std::vector<std::string> WidgetRow(const BrondelRig& rig, std::string_view name) {
  for (const auto& row : rig.Widgets())
    if (!row.empty() && row[0] == name) return row;
  return {};
}

TEST(BrondelE2E, WindowIsBuiltFromTheControlTable) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  const auto widgets = rig.Widgets();
  ASSERT_GE(widgets.size(), 2u);
  EXPECT_EQ(widgets[0], (std::vector<std::string>{"formBrondel", "240", "181",
                                                  "Brondel Player [Experimental]"}));
  EXPECT_EQ(widgets[1], (std::vector<std::string>{"focus", "btnStart"}));
  for (const ControlLayout& layout : MainFormControls()) {
    if (layout.kind == ControlKind::Timer) continue;
    SCOPED_TRACE(std::string(layout.name));
    const auto row = WidgetRow(rig, layout.name);
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row[2], std::to_string(layout.pixels.left));
    EXPECT_EQ(row[3], std::to_string(layout.pixels.top));
    EXPECT_EQ(row[4], std::to_string(layout.pixels.width));
    EXPECT_EQ(row[5], std::to_string(layout.pixels.height));
    if (layout.kind != ControlKind::HScrollBar) {
      EXPECT_EQ(row[6], layout.text);
    }
    EXPECT_EQ(row[7], layout.tooltip);
  }
  const auto credits = WidgetRow(rig, "lblCredits");
  EXPECT_EQ(credits[8], "Arial");
  EXPECT_EQ(credits[9], "6.75");
  EXPECT_EQ(credits[10], "1");
  EXPECT_EQ(credits[11], "#0000ff");
  EXPECT_EQ(WidgetRow(rig, "Label3")[11], "#000080");
  EXPECT_NE(WidgetRow(rig, "Label7")[11], WidgetRow(rig, "Label2")[11])
      << "Label7 is in the highlight colour";
  EXPECT_EQ(WidgetRow(rig, "HScroll1")[6], "0..5000=300/1/10");

  // The window manager is told the size is fixed.
  XClient& c = rig.Client();
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(c.Get(), rig.BrondelWindow(), &hints, &supplied));
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, 240);
  EXPECT_EQ(hints.max_width, 240);
  EXPECT_EQ(hints.min_height, 181);
  EXPECT_EQ(hints.max_height, 181);

  // The picture on screen: both images where the table puts them.
  XClient::WaitUntil([] { return false; }, 300);  // let it paint
  XImage* shot = XGetImage(c.Get(), rig.BrondelWindow(), 0, 0, 240, 181, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width, 240);
  EXPECT_EQ(shot->height, 181);
  for (const char* name : {"Image1", "Image2"}) {
    SCOPED_TRACE(name);
    const ControlLayout* layout = FindControl(name);
    const QImage image(QString::fromLatin1(ASSETS_DIR) +
                       (layout->picture == Picture::GamePad ? "/gamepad.png" : "/icon-32.png"));
    ASSERT_FALSE(image.isNull());
    int compared = 0, same = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb want = image.pixel(x, y);
        if (qAlpha(want) != 255) continue;
        ++compared;
        const unsigned long got =
            XGetPixel(shot, layout->pixels.left + x, layout->pixels.top + y);
        same += (got & 0xFFFFFF) == (want & 0xFFFFFF);
      }
    EXPECT_GT(compared, 100);
    EXPECT_EQ(same, compared);
  }
  XDestroyImage(shot);
  if (const char* path = std::getenv("BRONDEL_SCREENSHOT"))
    testing::RunToEnd({"import", "-display", DisplayString(c.Get()), "-window",
                       std::to_string(rig.BrondelWindow()), path});
}

// The window's pixels as they are on the screen now.
std::vector<unsigned long> WindowPixels(Display* display, Window window) {
  std::vector<unsigned long> pixels;
  XImage* shot = XGetImage(display, window, 0, 0, 240, 181, AllPlanes, ZPixmap);
  if (shot == nullptr) return pixels;
  for (int y = 0; y < 181; ++y)
    for (int x = 0; x < 240; ++x) pixels.push_back(XGetPixel(shot, x, y) & 0xFFFFFF);
  XDestroyImage(shot);
  return pixels;
}

TEST(BrondelE2E, WindowUncoveredDuringARecordingIsDrawnAgain) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  XClient& c = rig.Client();
  Display* display = c.Get();
  XClient::WaitUntil([] { return false; }, 300);  // let it paint
  const std::vector<unsigned long> idle = WindowPixels(display, rig.BrondelWindow());
  ASSERT_FALSE(idle.empty());

  // Shift+F5: the recording runs, the program's thread is in it.
  c.StartClock();
  c.Down("Shift_L");
  c.Down("F5");
  c.At(100);
  c.Up("F5");
  c.Up("Shift_L");
  ASSERT_TRUE(XClient::WaitUntil([&] { return c.ScrollLockLightOn(); }, 2000));
  // The status line says "Recording F5", drawn by the recording's wait.
  std::vector<unsigned long> before;
  EXPECT_TRUE(XClient::WaitUntil(
      [&] {
        before = WindowPixels(display, rig.BrondelWindow());
        return before != idle;
      },
      2000))
      << "the status line drawn during the recording";
  EXPECT_EQ(rig.WidgetText("Label7"), "Recording F5");

  // A red window over the program's, then gone again.
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, rig.BrondelWindow(), DefaultRootWindow(display), 0, 0,
                        &x, &y, &child);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0xFF0000;
  const Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, 240, 181, 0,
                                     CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  XClient::WaitUntil([] { return false; }, 200);
  XDestroyWindow(display, cover);
  XSync(display, False);
  XClient::WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(c.ScrollLockLightOn()) << "still recording";
  const std::vector<unsigned long> during = WindowPixels(display, rig.BrondelWindow());
  std::size_t red = 0, same = 0;
  for (std::size_t i = 0; i < during.size() && i < before.size(); ++i) {
    red += during[i] == 0xFF0000;
    same += during[i] == before[i];
  }
  EXPECT_EQ(red, 0u) << "pixels of the cover left on the program's window";
  EXPECT_EQ(same, before.size());

  // Held a moment: a press and release that arrive together fold into one
  // read that shows the key up.
  c.StartClock();
  c.Down("F5");
  c.At(100);
  c.Up("F5");
  EXPECT_TRUE(XClient::WaitUntil([&] { return !c.ScrollLockLightOn(); }, 2000));
}

}  // namespace
}  // namespace brondel
