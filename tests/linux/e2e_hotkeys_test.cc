// Hotkeys moved by settings.ini, played by the real program into the
// stand-in emulator. F13..F24 are typed by key code: the X server's usual
// keymap gives their codes (191..202, XKB names FK13..FK24) other symbols.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/brondel_rig.h"

namespace brondel {
namespace {

using testing::BrondelRig;
using testing::LoggedKey;
using testing::XClient;

constexpr char kIdleStatus[] = "Default keys reading only...";
constexpr unsigned kKeyCodeF13 = 191;

// F13 + n by its key code, as a keyboard that has it sends it.
void KeyF(XClient& c, int number, bool down) {
  XTestFakeKeyEvent(c.Get(), kKeyCodeF13 + static_cast<unsigned>(number - 13), down ? True : False,
                    CurrentTime);
  XFlush(c.Get());
}

// A tap of F13 + n, held as long as XClient::Tap holds a key.
void TapF(XClient& c, int number) {
  KeyF(c, number, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  KeyF(c, number, false);
}

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// The stand-in's log of `keysym` (or of key code `keyCode` when given).
std::vector<LoggedKey> KeysOf(const std::vector<LoggedKey>& log, const std::string& keysym,
                              unsigned keyCode = 0) {
  std::vector<LoggedKey> keys;
  for (const LoggedKey& key : log)
    if (keyCode != 0 ? key.keyCode == keyCode : key.keysym == keysym) keys.push_back(key);
  return keys;
}

bool Released(const BrondelRig& rig, const std::string& keysym, unsigned keyCode = 0) {
  return XClient::WaitUntil(
      [&] {
        const std::vector<LoggedKey> keys = KeysOf(rig.StandInLog(), keysym, keyCode);
        return !keys.empty() && !keys.back().press;
      },
      5000);
}

// PlayKeys=F13 ... F24: F17 plays slot 5, still F5 in the macros file and on
// the status line; F5 is a key like any other and plays nothing. Keys a slot
// plays (a play key, the abort key) start and end nothing.
TEST(BrondelHotkeysE2E, F13ToF24PlayTheSlotsAndPlayedKeysTriggerNothing) {
  BrondelRig rig;
  WriteFile(rig.ConfigDir() + "/settings.ini",
            "[Brondel]\nPlayKeys=F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24\n");
  WriteFile(rig.ConfigDir() + "/macros.txt",
            "brondel-macros 1\n"
            "F2: +F17 |700| -F17\n"
            "F3: +RightShift |700| -RightShift +B |400| -B\n"
            "F5: +A |700| -A\n");
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();

  // F5 first: nothing. Then F17: slot 5, said as F5.
  c.Tap("F5");
  KeyF(c, 17, true);
  EXPECT_TRUE(XClient::WaitUntil([&] { return rig.WidgetText("Label7") == "Playing F5"; }, 5000))
      << rig.WidgetText("Label7");
  KeyF(c, 17, false);
  ASSERT_TRUE(Released(rig, "a")) << "F17 played slot 5";
  ASSERT_TRUE(XClient::WaitUntil([&] { return rig.WidgetText("Label7") == kIdleStatus; }, 5000));
  std::vector<LoggedKey> log = rig.StandInLog();
  std::vector<LoggedKey> a = KeysOf(log, "a");
  const std::vector<LoggedKey> f5 = KeysOf(log, "F5");
  ASSERT_FALSE(f5.empty());
  EXPECT_GT(a.front().time, f5.back().time) << "A came after F5 was let go: from F17";
  EXPECT_EQ(a.front().press, true);

  // F14 plays F17 (held 400 ms): that plays no slot 5. F15 plays right
  // Shift, held 400 ms, then B: right Shift is the abort key, but this one
  // is Brondel's own and ends nothing.
  const std::size_t aEvents = a.size();
  TapF(c, 14);
  ASSERT_TRUE(Released(rig, "", kKeyCodeF13 + 4)) << "F14 played F17";
  TapF(c, 15);
  ASSERT_TRUE(Released(rig, "b")) << "the slot played on past its right Shift";
  log = rig.StandInLog();
  EXPECT_EQ(KeysOf(log, "a").size(), aEvents) << "the played F17 played nothing";
  const std::vector<LoggedKey> rightShift = KeysOf(log, "Shift_R");
  ASSERT_FALSE(rightShift.empty());
  const std::vector<LoggedKey> b = KeysOf(log, "b");
  // The game got the whole slot: right Shift for 400 ms, then B.
  EXPECT_GE(b.front().time, rightShift.back().time);
  ASSERT_TRUE(XClient::WaitUntil([&] { return rig.WidgetText("Label7") == kIdleStatus; }, 5000));
  EXPECT_EQ(c.KeysDown(), 0);
}

}  // namespace
}  // namespace brondel
