// The device backend's key table against the program's own: every key the
// program knows has its kernel code, read and sent as the same key.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "backends/evdev/evdev_key_codes.h"
#include "input/key_tables.h"

namespace brondel {
namespace {

TEST(EvdevKeyCodes, EveryKeyOfTheProgramReadsAndSendsAsItself) {
  std::set<std::uint16_t> seen;
  for (const KeyInfo& key : kKeys) {
    SCOPED_TRACE(std::string(key.name));
    const std::uint16_t linuxKey = LinuxKeyOfVirtualKey(key.code);
    ASSERT_NE(linuxKey, 0);
    EXPECT_TRUE(seen.insert(linuxKey).second) << "two keys on kernel code " << linuxKey;
    EXPECT_EQ(LinuxKeyOfScanCode(key.scan), linuxKey);
    EXPECT_EQ(ScanCodeOfLinuxKey(linuxKey), key.scan);
    // As the player sends it.
    EXPECT_EQ(LinuxKeyOfEvent(key.SentVirtualKey(), key.MakeCode(), key.Extended()), linuxKey);
  }
  // The table holds no key the program does not know, but for the
  // side-less modifiers that are sent only.
  for (const LinuxKeyRow& row : LinuxKeyRows()) {
    if (row.scanCode == 0) continue;
    const KeyInfo* key = KeyOfScan(row.scanCode);
    ASSERT_NE(key, nullptr) << "scan code " << int{row.scanCode};
    EXPECT_EQ(key->code, row.virtualKey) << key->name;
  }
}

// The events the player sends without a scan code, and codes no key has.
TEST(EvdevKeyCodes, EventsByVirtualKeyAlone) {
  struct Case {
    std::uint8_t virtualKey, scanCode;
    bool extended;
    std::uint16_t linuxKey;
  } const cases[] = {
      {13, 0, false, KEY_ENTER},      // Enter
      {13, 0, true, KEY_KPENTER},     // Enter with E0 is keypad Enter
      {16, 0, false, KEY_LEFTSHIFT},  // Shift without a side
      {17, 0, false, KEY_LEFTCTRL},
      {18, 0, false, KEY_LEFTALT},
      {'A', 0, false, KEY_A},
      {255, 0, false, 0},             // no key
      {0, 0x7F, true, 0},             // scan 255: no key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinuxKeyOfEvent(c.virtualKey, c.scanCode, c.extended), c.linuxKey)
        << int{c.virtualKey} << "/" << int{c.scanCode};
  }
  EXPECT_EQ(ScanCodeOfLinuxKey(BTN_LEFT), 0) << "a mouse button is no key";
  EXPECT_EQ(ScanCodeOfLinuxKey(KEY_VOLUMEUP), 0);
  EXPECT_EQ(ScanCodeOfLinuxKey(KEY_CNT + 5), 0);
}

// The guest gives the tests what they need: the devices' folder and uinput.
TEST(Guest, HasTheKernelsDevices) {
  if (std::getenv("BRONDEL_IN_GUEST") == nullptr) GTEST_SKIP() << "not in the guest";
  EXPECT_EQ(access("/dev/uinput", R_OK | W_OK), 0);
  EXPECT_EQ(access("/dev/input", R_OK), 0);
}

}  // namespace
}  // namespace brondel
