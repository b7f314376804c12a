// The real program ended from outside on a private Xvfb: by the signals of
// a desktop's ending (kill, logging out, the terminal closed, Ctrl+C,
// Ctrl+\) in the middle of a playback or a recording, and while idle.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/brondel_rig.h"

namespace brondel {
namespace {

using testing::BrondelRig;
using testing::LoggedKey;
using testing::XClient;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool StandInSawPressOfA(const BrondelRig& rig) {
  for (const LoggedKey& key : rig.StandInLog())
    if (key.press && key.keysym == "a") return true;
  return false;
}

// Whether the stand-in's last event of A was its release.
bool StandInLastSawAUp(const BrondelRig& rig) {
  bool down = false;
  for (const LoggedKey& key : rig.StandInLog())
    if (key.keysym == "a") down = key.press;
  return !down;
}

struct Ending {
  int signal;
  const char* name;
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class EndedFromOutside : public ::testing::TestWithParam<Ending> {};

INSTANTIATE_TEST_SUITE_P(Signals, EndedFromOutside,
                         ::testing::Values(Ending{SIGTERM, "SIGTERM"},
                                           Ending{SIGHUP, "SIGHUP"},
                                           Ending{SIGINT, "SIGINT"},
                                           // Ctrl+\ in the terminal
                                           Ending{SIGQUIT, "SIGQUIT"}),
                         [](const auto& param) { return std::string(param.param.name); });

// A held for ten seconds, ended a moment after its press: the program lets
// A go and exits at once, by the same signal, as right Shift would have
// ended the playback.
TEST_P(EndedFromOutside, DuringAPlaybackLeavesNoKeyDown) {
  BrondelRig rig;
  std::filesystem::create_directories(rig.ConfigDir());
  std::ofstream(rig.ConfigDir() + "/macros.txt") << "brondel-macros 1\nF5: +A |10300| -A\n";
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  c.SetScrollLockLight(false);
  c.StartClock();
  c.Down("F5");
  c.At(100);
  c.Up("F5");
  ASSERT_TRUE(XClient::WaitUntil([&] { return StandInSawPressOfA(rig) && c.KeysDown() == 1; },
                                 5000))
      << "the playback pressed A";

  const std::optional<int> status = rig.SignalBrondel(GetParam().signal, 5000);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after the signal";
  EXPECT_EQ(*status, 128 + GetParam().signal) << "ends by the signal it was sent";
  EXPECT_EQ(c.KeysDown(), 0) << "A is let go";
  EXPECT_TRUE(StandInLastSawAUp(rig));
  EXPECT_FALSE(c.ScrollLockLightOn());
}

// Ended during a recording: the light goes out and what was recorded so far
// is kept in the macros file.
TEST(BrondelEndedFromOutside, DuringARecordingKeepsItAndPutsOutTheLight) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  rig.PressShiftF5();
  ASSERT_TRUE(XClient::WaitUntil([&] { return c.ScrollLockLightOn(); }, 5000));
  c.StartClock();
  c.Down("a");
  c.At(200);
  c.Up("a");
  c.At(400);
  const std::optional<int> status = rig.SignalBrondel(SIGTERM, 5000);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after the signal";
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_FALSE(c.ScrollLockLightOn());
  EXPECT_EQ(c.KeysDown(), 0);
  const std::string saved = ReadFile(rig.ConfigDir() + "/macros.txt");
  EXPECT_NE(saved.find("F5: +A |"), std::string::npos) << saved;
}

// Idle, the window resting: a signal ends it at once, the slider kept as on
// a close of the window.
TEST(BrondelEndedFromOutside, WhileIdleEndsAtOnce) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  const std::optional<int> status = rig.SignalBrondel(SIGHUP, 5000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGHUP);
  EXPECT_TRUE(XClient::WaitUntil(
      [&] { return rig.Client().FindWindow("Brondel Player [Experimental]") == 0; }, 3000));
}

// A box at start (a line that does not read) holds the program before its
// window, with its locks: a signal still ends it, box and all, and the
// next start is not refused.
TEST(BrondelEndedFromOutside, WhileAStartUpBoxIsOpenEndsAtOnce) {
  BrondelRig rig;
  std::filesystem::create_directories(rig.ConfigDir());
  std::ofstream(rig.ConfigDir() + "/macros.txt") << "brondel-macros 1\nF5: +A |1x| -A\n";
  rig.LaunchBrondel();
  XClient watcher(DisplayString(rig.Client().Get()));
  const bool box = XClient::WaitUntil(
      [&] { return watcher.CountWindows("Brondel Player [Experimental]") == 1; }, 10000);
  ASSERT_TRUE(box);
  const std::optional<int> status = rig.SignalBrondel(SIGTERM, 5000);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after the signal";
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_NE(ReadFile(rig.ConfigDir() + "/macros.txt").find("F5: +A |1x| -A"),
            std::string::npos)
      << "the line that did not read is kept";
}

}  // namespace
}  // namespace brondel
