// A function key must play on its next press however its last recording or
// playback ended, also when the polling timer rested in between: the real
// program on a private Xvfb, driven by injected keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/brondel_rig.h"

namespace brondel {
namespace {

using testing::BrondelRig;
using testing::LoggedKey;
using testing::XClient;

// Events of `keysym` the stand-in logged after server time `after`.
std::vector<LoggedKey> KeysAfter(const BrondelRig& rig, const std::string& keysym,
                                 unsigned long after) {
  std::vector<LoggedKey> out;
  for (const LoggedKey& key : rig.StandInLog())
    if (key.keysym == keysym && key.time > after) out.push_back(key);
  return out;
}

unsigned long LastLoggedTime(const BrondelRig& rig) {
  const std::vector<LoggedKey> log = rig.StandInLog();
  return log.empty() ? 0 : log.back().time;
}

// Waits until the stand-in has logged nothing new for 500 ms: a playback
// is over.
void WaitQuiet(const BrondelRig& rig, int timeoutMs) {
  std::size_t seen = 0;
  int still = 0;
  XClient::WaitUntil(
      [&] {
        const std::size_t now = rig.StandInLog().size();
        still = now == seen ? still + 1 : 0;
        seen = now;
        return still >= 10;
      },
      timeoutMs);
}

// Taps F5 (held `holdMs`) and answers whether the stand-in got a press and
// a release of A from it within `waitMs`.
bool F5PlaysA(BrondelRig& rig, int holdMs, int waitMs) {
  XClient& c = rig.Client();
  // NOTE: no marker key: any key event would wake the timer, and the tick
  // it runs would hide the fault.
  const unsigned long since = LastLoggedTime(rig);
  // Well after the last release of F5, so that a tick can see it up.
  XClient::WaitUntil([] { return false; }, 200);
  c.StartClock();
  c.Down("F5");
  c.At(holdMs);
  c.Up("F5");
  bool pressed = false, released = false;
  XClient::WaitUntil(
      [&] {
        for (const LoggedKey& key : KeysAfter(rig, "a", since))
          (key.press ? pressed : released) = true;
        return pressed && released;
      },
      waitMs);
  return pressed && released;
}

// Shift+F5: the recording starts; waits until the light says so.
void StartRecordingF5(BrondelRig& rig) {
  rig.PressShiftF5();
  XClient& c = rig.Client();
  ASSERT_TRUE(XClient::WaitUntil([&] { return c.ScrollLockLightOn(); }, 2000));
}

TEST(TimerRestE2E, RecordingEndedByTheIdleLimitThenTheKeyPlays) {
  BrondelRig rig;
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  StartRecordingF5(rig);
  XClient& c = rig.Client();
  c.Tap("a");
  // 50 000 ms without an event end the recording; nothing is touched
  // meanwhile, so the timer rests from the end of the recording on.
  ASSERT_TRUE(XClient::WaitUntil([&] { return !c.ScrollLockLightOn(); }, 53000));
  XClient::WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(F5PlaysA(rig, 80, 3000)) << "the first press after the idle limit";
  EXPECT_TRUE(F5PlaysA(rig, 80, 3000)) << "the next one";
  EXPECT_EQ(c.KeysDown(), 0);
}

TEST(TimerRestE2E, RecordingEndedByTheLengthLimitThenTheKeyPlays) {
  BrondelRig rig;
  // Taps played as recorded: held the minimum key time, the thousands of
  // 3 ms taps would play for minutes.
  rig.SetArgs({"--min-key-time", "0"});
  ASSERT_TRUE(rig.StartBrondel());
  ASSERT_TRUE(rig.StartStandIn());
  XClient& c = rig.Client();
  // Taps of A a few ms apart until the slot passes 10 000 characters. The
  // fault shows only when the recording ends with every key up, that is
  // when a release crosses the limit; an ending on a press is followed by
  // the release, which wakes the timer anyway. Where the limit falls
  // depends on the digits of the recorded delays, so record again (Shift+F5
  // records whatever the latch) with another rhythm until a release
  // crosses it.
  const int gapAfterRelease[] = {2, 12, 2, 25, 12, 2};
  bool endedOnRelease = false;
  for (int attempt = 0; attempt < 6 && !endedOnRelease; ++attempt) {
    StartRecordingF5(rig);
    if (::testing::Test::HasFatalFailure()) return;
    XClient::WaitUntil([] { return false; }, 100 + 37 * attempt);
    bool ended = false;
    for (int tap = 0; tap < 6000 && !ended; ++tap) {
      c.Down("a");
      c.StartClock();
      c.At(3);
      if (!c.ScrollLockLightOn()) {
        ended = true;  // on the press: A is down
        c.Up("a");
        break;
      }
      c.Up("a");
      c.StartClock();
      c.At(gapAfterRelease[attempt]);
      if (!c.ScrollLockLightOn()) ended = endedOnRelease = true;
    }
    ASSERT_TRUE(ended) << "the length limit never ended the recording";
    std::printf("attempt %d: the recording ended on a %s\n", attempt,
                endedOnRelease ? "release" : "press");
    XClient::WaitUntil([] { return false; }, 500);
  }
  if (!endedOnRelease) GTEST_SKIP() << "every recording ended with a key down";
  EXPECT_TRUE(F5PlaysA(rig, 80, 20000)) << "the first press after the length limit";
  WaitQuiet(rig, 60000);
  EXPECT_EQ(c.KeysDown(), 0);
}

TEST(TimerRestE2E, KeyPlaysAgainWhateverItsPlaybackLastedAgainstItsTap) {
  struct Case {
    const char* what;
    int holdAMs;   // A held this long while recording: waits 300 ms less
    int holdF5Ms;  // the tap on F5 that plays it
  };
  const Case cases[] = {
      {"playback (700 ms) longer than the tap (50 ms)", 1000, 50},
      {"playback (no wait) shorter than the tap (400 ms)", 100, 400},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    BrondelRig rig;
    ASSERT_TRUE(rig.StartBrondel());
    ASSERT_TRUE(rig.StartStandIn());
    StartRecordingF5(rig);
    XClient& c = rig.Client();
    c.StartClock();
    c.Down("a");
    c.At(one.holdAMs);
    c.Up("a");
    c.At(one.holdAMs + 300);
    c.Tap("F5");
    ASSERT_TRUE(XClient::WaitUntil([&] { return !c.ScrollLockLightOn(); }, 2000));
    XClient::WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(F5PlaysA(rig, one.holdF5Ms, one.holdAMs + 1000)) << "first";
    XClient::WaitUntil([] { return false; }, one.holdAMs + 300);
    EXPECT_TRUE(F5PlaysA(rig, one.holdF5Ms, one.holdAMs + 1000)) << "second";
    XClient::WaitUntil([] { return false; }, one.holdAMs + 300);
    EXPECT_EQ(c.KeysDown(), 0);
  }
}

}  // namespace
}  // namespace brondel
