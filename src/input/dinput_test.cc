#include "input/dinput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "input/key_tables.h"
#include "input/scroll_lock.h"
#include "backends/fake/fake_platform.h"
#include "platform/system_error.h"
#include "support/key_chart.h"

namespace brondel {
namespace {

class DInputTest : public ::testing::Test {
 protected:
  void SetUp() override { input.InitKeyboard(0x77); }

  FakePlatform fake;
  DInput input{fake.keyboard, fake.dialogs, "Brondel"};
};

TEST_F(DInputTest, AnyNonZeroByteCountsAsDown) {
  fake.keyboard.Down(scan::A, 0, 0x01);
  fake.keyboard.Down(scan::S, 0, 0x80);
  fake.keyboard.Down(scan::RightShift, 0, 0xFF);  // not watched
  input.ReadWatchedKeys(WatchedKeysFor(DefaultRecordedKeys()));
  EXPECT_EQ(input.KeyDown[scan::A], -1);
  EXPECT_EQ(input.KeyDown[scan::S], -1);
  EXPECT_EQ(input.KeyDown[scan::D], 0);
  EXPECT_EQ(input.KeyDown[scan::RightShift], 0) << "unwatched flags never change";
  EXPECT_EQ(fake.keyboard.boundTo, 0x77u);
}

// A key the program sent itself reads as up from its press until it is seen
// let go after its release, or until the settling time after that release
// has passed when no read ever showed it down (a tap between two reads).
TEST(DInputSentKeysTest, ReadAsUpUntilSeenLetGo) {
  struct Read {
    double atMs;
    std::int16_t shown;  // IsKeyDown
  };
  struct Case {
    const char* what;
    double pressedAt, releasedAt;  // noted as sent; -1 for never
    double downFrom, downTo;       // the device shows it down
    std::vector<Read> reads;
    double userAt = -1;            // the user's own press, 20 ms, after

  };
  const Case cases[] = {
      {"seen down, then up", 0, 40, 2, 50, {{10, 0}, {45, 0}, {60, 0}}},
      {"and the user's next press is seen", 0, 40, 2, 50, {{10, 0}, {60, 0}, {110, -1}, {130, 0}},
       100},
      {"never seen down: hidden for the settling time", 0, 0, 100, 400,
       {{10, 0}, {120, 0}, {300, -1}}},
      {"a release of a key never pressed hides nothing", -1, 0, 5, 50, {{10, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    DInput input{fake.keyboard, fake.dialogs, "Brondel", &fake.clock};
    input.InitKeyboard(0x77);
    fake.keyboard.Hold(scan::F5, c.downFrom, c.downTo);
    if (c.userAt >= 0) fake.keyboard.Hold(scan::F5, c.userAt, c.userAt + 20);
    bool pressed = false, released = false;
    for (const Read& read : c.reads) {
      // The notes come at their times, between the reads.
      if (!pressed && c.pressedAt >= 0 && c.pressedAt <= read.atMs) {
        fake.clock.micros = static_cast<std::uint64_t>(c.pressedAt * 1000);
        input.NoteSent(scan::F5, false);
        pressed = true;
      }
      if (!released && c.releasedAt <= read.atMs) {
        fake.clock.micros = std::max(fake.clock.micros,
                                     static_cast<std::uint64_t>(c.releasedAt * 1000));
        input.NoteSent(scan::F5, true);
        released = true;
      }
      fake.clock.micros = static_cast<std::uint64_t>(read.atMs * 1000);
      EXPECT_EQ(input.IsKeyDown(scan::F5), read.shown) << "at " << read.atMs;
    }
  }
}

TEST_F(DInputTest, IsKeyDownReadsAfreshAndLeavesTheFlags) {
  fake.keyboard.Down(scan::RightShift, 0);
  EXPECT_EQ(input.IsKeyDown(scan::RightShift), -1);
  EXPECT_EQ(input.KeyDown[scan::RightShift], 0);
  EXPECT_EQ(input.IsKeyDown(scan::A), 0);
  EXPECT_THROW(input.IsKeyDown(256), std::out_of_range);
  EXPECT_THROW(input.IsKeyDown(-1), std::out_of_range);
  EXPECT_EQ(fake.keyboard.reads, 4u) << "one read per call, even a bad one";
}

TEST_F(DInputTest, OutOfRangeCodeStopsTheWalkWhereItIs) {
  fake.keyboard.Down(scan::A, 0);
  fake.keyboard.Down(scan::S, 0);
  fake.keyboard.Down(scan::One, 0);
  fake.keyboard.Down(scan::Two, 0);
  const std::vector<std::int16_t> list{scan::A, scan::S, scan::D, scan::W, scan::J,
                                        256, scan::One, scan::Two};
  EXPECT_THROW(input.ReadWatchedKeys(list), std::out_of_range);
  EXPECT_EQ(input.KeyDown[scan::A], -1);
  EXPECT_EQ(input.KeyDown[scan::S], -1);
  EXPECT_EQ(input.KeyDown[scan::One], 0) << "elements after the bad one keep their flags";
  EXPECT_EQ(input.KeyDown[scan::Two], 0);
}

TEST_F(DInputTest, FailedReadChangesNoFlag) {
  fake.keyboard.Down(scan::A, 0);
  input.ReadWatchedKeys(WatchedKeysFor(DefaultRecordedKeys()));
  fake.keyboard.Up(scan::A, 0);
  fake.keyboard.readFails = [](std::uint64_t) { return true; };
  EXPECT_THROW(input.ReadWatchedKeys(WatchedKeysFor(DefaultRecordedKeys())), SystemError);
  EXPECT_EQ(input.KeyDown[scan::A], -1);
}

TEST(DInputOpenTest, FailedOpenIsShownOnceAndEveryReadFails) {
  FakePlatform fake;
  fake.keyboard.openError = "No keyboard device is attached.";
  DInput input{fake.keyboard, fake.dialogs, "Brondel"};
  input.InitKeyboard(1);
  ASSERT_EQ(fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(fake.dialogs.shown[0],
            (ShownMessage{"No keyboard device is attached.", 0, "Brondel"}));
  EXPECT_THROW(input.ReadWatchedKeys(WatchedKeysFor(DefaultRecordedKeys())), SystemError);
  EXPECT_THROW(input.IsKeyDown(scan::RightShift), SystemError);
  input.ReleaseKeyboard();  // nothing to release, nothing reported
  EXPECT_EQ(fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(std::count(fake.system.journal.begin(), fake.system.journal.end(),
                       "keyboard-release"),
            0);
}

TEST(ScrollLockTest, SetsEntry145AndKeepsTheRest) {
  FakePlatform fake;
  fake.keyStates.table[20] = 1;     // Caps Lock on
  fake.keyStates.table[16] = 0x80;  // Shift held
  SetScrollLock(fake.keyStates, -1);
  EXPECT_EQ(fake.keyStates.table[145], 1);
  EXPECT_EQ(fake.keyStates.table[20], 1);
  EXPECT_EQ(fake.keyStates.table[16], 0x80);
  SetScrollLock(fake.keyStates, -1);
  EXPECT_EQ(fake.keyStates.table[145], 1);
  SetScrollLock(fake.keyStates, 0);
  EXPECT_EQ(fake.keyStates.table[145], 0);
  EXPECT_EQ(fake.keyStates.table[20], 1);
}

TEST(ScrollLockTest, BadArgumentsLeaveTheTableAlone) {
  FakePlatform fake;
  EXPECT_THROW(SetKeyState(fake.keyStates, 256, 1), std::out_of_range);
  EXPECT_THROW(SetKeyState(fake.keyStates, -1, 1), std::out_of_range);
  EXPECT_THROW(SetKeyState(fake.keyStates, 145, 256), std::overflow_error);
  EXPECT_THROW(SetKeyState(fake.keyStates, 145, -256), std::overflow_error);
  EXPECT_EQ(fake.keyStates.writes, 0);
  SetKeyState(fake.keyStates, 145, -255);
  EXPECT_EQ(fake.keyStates.table[145], 255);
}

TEST(ScrollLockTest, FailedTableCallsGoUnnoticed) {
  FakePlatform fake;
  fake.system.alwaysFail = {"keystate-set scroll=1"};
  EXPECT_NO_THROW(SetScrollLock(fake.keyStates, -1));
  EXPECT_FALSE(fake.keyStates.ScrollLockEntryOn());
}

}  // namespace
}  // namespace brondel

#include "platform/reacquire.h"

namespace brondel {
namespace {

// A device as DirectInput keeps it: the system takes it away (lost), reads
// then fail until it is acquired again; acquiring fails while the secure
// desktop holds the keyboard.
struct SimulatedDevice {
  bool acquired = true;
  bool secureDesktop = false;
  bool broken = false;  // fails for another reason: acquiring does not help
  int acquires = 0;
  DeviceRead Read() const {
    if (broken) return DeviceRead::Failed;
    return acquired ? DeviceRead::Ok : DeviceRead::Lost;
  }
  bool Acquire() {
    ++acquires;
    acquired = !secureDesktop;
    return acquired;
  }
  DeviceRead ReadAsTheBackendDoes() {
    return ReadReacquiring([&] { return Read(); }, [&] { return Acquire(); });
  }
};

TEST(ReacquireTest, ALostDeviceIsAcquiredAgainAndRead) {
  SimulatedDevice device;
  EXPECT_EQ(device.ReadAsTheBackendDoes(), DeviceRead::Ok);
  EXPECT_EQ(device.acquires, 0) << "a device in hand is not acquired again";

  // The lock screen takes it: the next read gets it back and reads.
  device.acquired = false;
  EXPECT_EQ(device.ReadAsTheBackendDoes(), DeviceRead::Ok);
  EXPECT_EQ(device.acquires, 1);

  // A UAC prompt holds the keyboard: each read tries again, in vain...
  device.acquired = false;
  device.secureDesktop = true;
  EXPECT_EQ(device.ReadAsTheBackendDoes(), DeviceRead::Lost);
  EXPECT_EQ(device.ReadAsTheBackendDoes(), DeviceRead::Lost);
  // ...until it is gone.
  device.secureDesktop = false;
  EXPECT_EQ(device.ReadAsTheBackendDoes(), DeviceRead::Ok);
  EXPECT_EQ(device.acquires, 4);

  // Any other failure is not the device being taken away.
  device.broken = true;
  EXPECT_EQ(device.ReadAsTheBackendDoes(), DeviceRead::Failed);
  EXPECT_EQ(device.acquires, 4);
}

}  // namespace
}  // namespace brondel
