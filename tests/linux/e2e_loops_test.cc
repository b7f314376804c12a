// Slots that repeat while their key is held, or loop from one press of it
// to the next, played by the real program into the stand-in emulator; the
// passes are counted from the stand-in's log, by the server's stamps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/brondel_rig.h"

namespace brondel {
namespace {

using testing::BrondelRig;
using testing::LoggedKey;
using testing::XClient;

constexpr char kIdleStatus[] = "Default keys reading only...";

// One pass of the slot "+A |400| -A |400|" at the default adjustment of
// 300: A held 100 ms, then up 100 ms, then the pass's end, where the loop
// looks at its key.
constexpr long kPassMs = 200;

struct Pass {
  unsigned long pressed;   // A's first press, by the server's stamp
  unsigned long released;  // A's first release after it
};

// The passes in the log: each press of A after a release (the player sends
// each event twenty times over).
std::vector<Pass> PassesOfA(const std::vector<LoggedKey>& log) {
  std::vector<Pass> passes;
  bool down = false;
  for (const LoggedKey& key : log) {
    if (key.keysym != "a") continue;
    if (key.press && !down) passes.push_back({key.time, 0});
    if (!key.press && down && !passes.empty()) passes.back().released = key.time;
    down = key.press;
  }
  return passes;
}

// The server's stamps of `keysym`'s presses or releases, in order.
std::vector<unsigned long> Stamps(const std::vector<LoggedKey>& log, const std::string& keysym,
                                  bool press) {
  std::vector<unsigned long> times;
  bool down = false;
  for (const LoggedKey& key : log) {
    if (key.keysym != keysym) continue;
    if (key.press != down && key.press == press) times.push_back(key.time);
    down = key.press;
  }
  return times;
}

std::string Describe(const std::vector<Pass>& passes) {
  std::string text;
  for (const Pass& pass : passes)
    text += " [" + std::to_string(pass.pressed) + ", " + std::to_string(pass.released) + "]";
  return text;
}

void WriteMacros(BrondelRig& rig, const std::string& lines) {
  std::filesystem::create_directories(rig.ConfigDir());
  std::ofstream(rig.ConfigDir() + "/macros.txt") << "brondel-macros 1\n" << lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool StatusIs(const BrondelRig& rig, const std::string& text) {
  return XClient::WaitUntil([&] { return rig.WidgetText("Label7") == text; }, 5000);
}

// The window closed while a toggle loops (its close box, or the window
// manager's close): the loop ends at once, every key goes up, and the
// program ends, the slider's value kept.
TEST(BrondelLoopsE2E, ClosingTheWindowEndsALoopAndTheProgram) {
  BrondelRig rig;
  WriteMacros(rig, "F6 toggle: +A |400| -A |400|\n");
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  c.Tap("F6");
  ASSERT_TRUE(XClient::WaitUntil([&] { return PassesOfA(rig.StandInLog()).size() >= 2; }, 5000))
      << "the loop runs";
  const std::size_t passesAtClose = PassesOfA(rig.StandInLog()).size();
  const std::optional<int> exit = rig.CloseBrondelWindow(3000);
  ASSERT_TRUE(exit.has_value()) << "the window's close waited for the loop, which runs on";
  EXPECT_EQ(*exit, 0);
  EXPECT_LE(PassesOfA(rig.StandInLog()).size(), passesAtClose + 1);
  EXPECT_EQ(c.KeysDown(), 0);
}

// F5 held for a second: a pass every 200 ms while it is down, and the pass
// under way when it is let go is the last.
TEST(BrondelLoopsE2E, ARepeatHeldForASecondPlaysPassAfterPassAndStops) {
  BrondelRig rig;
  WriteMacros(rig, "F5 repeat: +A |400| -A |400|\n");
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  c.StartClock();
  c.Down("F5");
  EXPECT_TRUE(StatusIs(rig, "Repeating F5")) << rig.WidgetText("Label7");
  c.At(1000);
  c.Up("F5");
  ASSERT_TRUE(StatusIs(rig, kIdleStatus)) << "the loop ended: " << rig.WidgetText("Label7");

  const std::vector<LoggedKey> log = rig.StandInLog();
  const std::vector<Pass> passes = PassesOfA(log);
  const std::vector<unsigned long> f5Up = Stamps(log, "F5", false);
  ASSERT_FALSE(f5Up.empty());
  const long letGo = static_cast<long>(f5Up.back());  // (after any autorepeat)
  std::printf("F5 let go at %ld; passes:%s\n", letGo, Describe(passes).c_str());
  // About five: held 1000 ms (typed late or early on a loaded machine), a
  // pass every 200 ms.
  EXPECT_GE(passes.size(), 4u);
  EXPECT_LE(passes.size(), 6u);
  // By the stamps: every pass after the first began at the end of one
  // while F5 was down, and the last ended after F5 was let go (the server
  // stamps in whole ms; the tolerance is a loaded machine's).
  constexpr long kSlackMs = 20;
  for (std::size_t i = 1; i < passes.size(); ++i)
    EXPECT_LE(static_cast<long>(passes[i - 1].released) + kPassMs / 2, letGo + kSlackMs)
        << "pass " << i + 1 << " began after F5 was let go";
  EXPECT_GE(static_cast<long>(passes.back().released) + kPassMs / 2, letGo - kSlackMs)
      << "a pass was left out while F5 was down";
  for (const Pass& pass : passes) EXPECT_NE(pass.released, 0u) << "A let go in each pass";
  EXPECT_EQ(c.KeysDown(), 0);
}

// F6 made a toggle in the window's menu, tapped to start the loop, tapped
// again to end it: the pass under way ends it, nothing starts after.
// Shift+F5 then says it records.
TEST(BrondelLoopsE2E, AToggleStartedAndStopped) {
  BrondelRig rig;
  WriteMacros(rig, "F6: +A |400| -A |400|\n");
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  // Play mode (after Minimum key time, Keep macros, Open and Reload), F6,
  // Toggle.
  rig.RightClickBrondel(120, 20);
  c.StartClock();
  c.At(600);  // the menu is up and has the keyboard
  int at = 600;
  for (const char* key : {"Down", "Down", "Down", "Down", "Down", "Right", "Down", "Down",
                          "Down", "Down", "Down", "Right", "Down", "Down", "Return"}) {
    c.Tap(key);
    at += 150;
    c.At(at);
  }
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  ASSERT_TRUE(XClient::WaitUntil(
      [&] { return ReadFile(macros).find("\nF6 toggle: +A |400| -A |400|\n") != std::string::npos; },
      3000))
      << ReadFile(macros);
  // NOTE: without a window manager the focus stays where the menu left it.
  XSetInputFocus(c.Get(), rig.StandInWindow(), RevertToParent, CurrentTime);
  XSync(c.Get(), False);
  ASSERT_TRUE(XClient::WaitUntil([&] { return c.FocusWindow() == rig.StandInWindow(); }, 3000));

  c.StartClock();
  c.Down("F6");
  c.At(50);
  c.Up("F6");
  EXPECT_TRUE(StatusIs(rig, "Looping F6")) << rig.WidgetText("Label7");
  ASSERT_TRUE(XClient::WaitUntil([&] { return PassesOfA(rig.StandInLog()).size() >= 3; }, 5000))
      << "the loop runs on with F6 up";
  c.Tap("F6");
  ASSERT_TRUE(StatusIs(rig, kIdleStatus)) << "the loop ended: " << rig.WidgetText("Label7");
  const std::size_t ended = PassesOfA(rig.StandInLog()).size();

  // Shift+F5 records, and says so; F5 ends it.
  rig.PressShiftF5();
  EXPECT_TRUE(StatusIs(rig, "Recording F5")) << rig.WidgetText("Label7");
  c.Tap("F5");
  EXPECT_TRUE(StatusIs(rig, kIdleStatus)) << rig.WidgetText("Label7");

  const std::vector<LoggedKey> log = rig.StandInLog();
  const std::vector<Pass> passes = PassesOfA(log);
  const std::vector<unsigned long> f6Down = Stamps(log, "F6", true);
  ASSERT_EQ(f6Down.size(), 2u);
  const long stop = static_cast<long>(f6Down[1]);
  std::printf("F6 pressed again at %ld; passes:%s\n", stop, Describe(passes).c_str());
  EXPECT_EQ(passes.size(), ended) << "no pass after the loop ended";
  EXPECT_GE(passes.size(), 3u);
  constexpr long kSlackMs = 20;
  EXPECT_LE(static_cast<long>(passes.back().pressed), stop + kSlackMs)
      << "a pass began after the press that ends the loop";
  EXPECT_GE(static_cast<long>(passes.back().released) + kPassMs / 2, stop - kSlackMs)
      << "the loop ended before the press";
  EXPECT_EQ(c.KeysDown(), 0);
}

}  // namespace
}  // namespace brondel
