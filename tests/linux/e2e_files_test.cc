// The real program's per-user files on a private Xvfb: macros kept across
// a restart, the right-click menu, and the options that leave files alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/brondel_rig.h"

namespace brondel {
namespace {

using testing::BrondelRig;
using testing::XClient;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A playback's first hold of A by the server's stamps: its first press,
// the last of its presses before the first release, and that release; -1
// where the log has none.
struct PlayedHold {
  long firstPress = -1;
  long lastPress = -1;
  long release = -1;
};

// Presses F5 and waits, `waitMs` at most, until the playback has let A go
// (its 20 releases); answers the hold of A the stand-in received.
PlayedHold PlayF5(BrondelRig& rig, int waitMs) {
  const std::size_t before = rig.StandInLog().size();
  XClient& c = rig.Client();
  c.StartClock();
  c.Down("F5");
  c.At(100);
  c.Up("F5");
  std::vector<testing::LoggedKey> log;
  XClient::WaitUntil(
      [&] {
        log = rig.StandInLog();
        int releases = 0;
        for (std::size_t i = before; i < log.size(); ++i)
          releases += log[i].keysym == "a" && !log[i].press;
        return releases >= 20;
      },
      waitMs);
  PlayedHold hold;
  for (std::size_t i = before; i < log.size() && hold.release < 0; ++i) {
    if (log[i].keysym != "a") continue;
    const auto time = static_cast<long>(log[i].time);
    if (log[i].press) {
      if (hold.firstPress < 0) hold.firstPress = time;
      hold.lastPress = time;
    } else if (hold.firstPress >= 0) {
      hold.release = time;
    }
  }
  return hold;
}

// The gap from the first press of A to its first release; -1 when there is
// none.
long PlayF5Gap(BrondelRig& rig, int waitMs) {
  const PlayedHold hold = PlayF5(rig, waitMs);
  return hold.release < 0 ? -1 : hold.release - hold.firstPress;
}

// Opens the window's menu and walks it with the keyboard: `keys` are
// tapped in order, the last one chooses.
void ChooseFromMenu(BrondelRig& rig, const std::vector<std::string>& keys) {
  rig.RightClickBrondel(120, 20);
  XClient& c = rig.Client();
  c.StartClock();
  c.At(600);  // the menu is up and has the keyboard
  int at = 600;
  for (const std::string& key : keys) {
    c.Tap(key);
    at += 150;
    c.At(at);
  }
}

TEST(BrondelFilesE2E, ASlotRecordedBeforeARestartPlays) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  rig.RecordAHeldOneSecond();
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  ASSERT_TRUE(XClient::WaitUntil([&] { return std::filesystem::exists(macros); }, 3000));
  const std::string text = ReadFile(macros);
  const long held = rig.RecordedHoldMs();
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(text, kept, std::regex("\nF5: \\+A \\|([0-9]+)\\| -A\n"))) << text;
  EXPECT_NEAR(std::stod(kept[1].str()), static_cast<double>(held), 40) << text;
  EXPECT_FALSE(std::filesystem::exists(macros + ".tmp"));

  ASSERT_TRUE(rig.StopBrondel());
  ASSERT_TRUE(rig.StartBrondel());
  // The same stand-in, given the focus back.
  XClient& c = rig.Client();
  XSetInputFocus(c.Get(), rig.StandInWindow(), RevertToParent, CurrentTime);
  XSync(c.Get(), False);
  ASSERT_TRUE(XClient::WaitUntil([&] { return c.FocusWindow() == rig.StandInWindow(); }, 3000));
  const long gap = PlayF5Gap(rig, 2000);
  std::printf("after a restart: playback gap %ld ms (recorded %ld ms, adjustment 300)\n", gap, held);
  EXPECT_NEAR(static_cast<double>(gap), static_cast<double>(held - 300), 40);
  EXPECT_EQ(rig.Client().KeysDown(), 0);
}

TEST(BrondelFilesE2E, TheMenuReloadsAnEditedFileAndTheGapFollowsIt) {
  BrondelRig rig;
  std::filesystem::create_directories(rig.ConfigDir());
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  std::ofstream(macros) << "brondel-macros 1\nF5: +A |800| -A\n";
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  long gap = PlayF5Gap(rig, 1500);
  std::printf("from the file: gap %ld ms (800 - 300)\n", gap);
  EXPECT_NEAR(static_cast<double>(gap), 500, 40);

  // Edited while the program runs, then read again from the menu:
  // Minimum key time, Keep macros, Open, Reload.
  std::ofstream(macros) << "brondel-macros 1\nF5: +A |1500| -A\n";
  ChooseFromMenu(rig, {"Down", "Down", "Down", "Down", "Return"});
  // NOTE: without a window manager the focus stays where the menu left it.
  XSetInputFocus(rig.Client().Get(), rig.StandInWindow(), RevertToParent, CurrentTime);
  XSync(rig.Client().Get(), False);
  gap = PlayF5Gap(rig, 2000);
  std::printf("after the reload: gap %ld ms (1500 - 300)\n", gap);
  EXPECT_NEAR(static_cast<double>(gap), 1200, 40);
}

TEST(BrondelFilesE2E, TheMenuSetsTheMinimumKeyTimeAndKeepsIt) {
  BrondelRig rig;
  std::filesystem::create_directories(rig.ConfigDir());
  // A tap of 5 ms, less the slider's 300: played as fast as it can be.
  std::ofstream(rig.ConfigDir() + "/macros.txt") << "brondel-macros 1\nF5: +A |5| -A\n";
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  const PlayedHold bounded = PlayF5(rig, 600);
  const long held = bounded.release - bounded.firstPress;
  const long pressing = bounded.lastPress - bounded.firstPress;
  std::printf("minimum key time 40 ms: A held %ld ms (its presses took %ld ms)\n", held,
              pressing);
  ASSERT_GE(bounded.release, 0);
  EXPECT_GE(held, 38);
  // Nothing else holds it: the release follows the 40 ms, or the last
  // press where the presses took longer, at once. (Judged by the server's
  // stamps: a loaded machine stretches the presses, and the hold with them.)
  EXPECT_LT(held - std::max(40L, pressing), 40);

  // Minimum key time, its first choice: 0 ms.
  ChooseFromMenu(rig, {"Down", "Right", "Return"});
  XSetInputFocus(rig.Client().Get(), rig.StandInWindow(), RevertToParent, CurrentTime);
  XSync(rig.Client().Get(), False);
  const PlayedHold unbounded = PlayF5(rig, 600);
  const long tap = unbounded.release - unbounded.firstPress;
  std::printf("minimum key time 0 ms: A held %ld ms (its presses took %ld ms)\n", tap,
              unbounded.lastPress - unbounded.firstPress);
  ASSERT_GE(unbounded.release, 0);
  EXPECT_GE(tap, 0);
  // No minimum: the release follows the last press at once.
  EXPECT_LT(unbounded.release - unbounded.lastPress, 20);
  const std::string settings = rig.ConfigDir() + "/settings.ini";
  ASSERT_TRUE(XClient::WaitUntil([&] { return std::filesystem::exists(settings); }, 3000));
  EXPECT_NE(ReadFile(settings).find("\nMinKeyTime=0\n"), std::string::npos)
      << ReadFile(settings);
  // Keep macros between runs, switched off.
  ChooseFromMenu(rig, {"Down", "Down", "Return"});
  EXPECT_TRUE(XClient::WaitUntil(
      [&] { return ReadFile(settings).find("\nKeepMacros=0\n") != std::string::npos; }, 3000))
      << ReadFile(settings);
}

TEST(BrondelFilesE2E, AnUnreadableFileIsKeptAsideAndSaid) {
  BrondelRig rig;
  std::filesystem::create_directories(rig.ConfigDir());
  const std::string macros = rig.ConfigDir() + "/macros.txt";
  std::ofstream(macros) << "not a macros file\n";
  // The box that says so comes before the window, with the window's title.
  bool started = false;
  std::thread starter([&] { started = rig.StartBrondel(); });
  XClient watcher(DisplayString(rig.Client().Get()));
  const bool box = XClient::WaitUntil(
      [&] { return watcher.CountWindows("Brondel Player [Experimental]") == 1; }, 10000);
  EXPECT_EQ(ReadFile(macros + ".bad"), "not a macros file\n");
  EXPECT_FALSE(std::filesystem::exists(macros));
  watcher.StartClock();
  watcher.At(300);
  watcher.Tap("Return");  // the box has the focus: Return presses its OK
  starter.join();
  EXPECT_TRUE(box);
  EXPECT_TRUE(started) << "the window opens after the box";
}

}  // namespace
}  // namespace brondel
