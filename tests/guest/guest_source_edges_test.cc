// The keyboard source against what the kernel does at its edges: devices
// with keys that are not keyboards, and a keyboard whose events overflow
// the kernel's buffer while nobody reads it.
#include <gtest/gtest.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/evdev/evdev_keyboard_source.h"
#include "guest_devices.h"
#include "support/key_chart.h"

namespace brondel {
namespace {

// A uinput device of the events given, made at construction and gone at
// destruction.
class Device {
 public:
  struct Codes {
    unsigned type;
    std::vector<unsigned> codes;
  };
  Device(const char* name, const std::vector<Codes>& all) {
    description_ = libevdev_new();
    libevdev_set_name(description_, name);
    libevdev_set_id_bustype(description_, BUS_USB);
    for (const Codes& of : all) {
      libevdev_enable_event_type(description_, of.type);
      for (const unsigned code : of.codes) {
        input_absinfo abs{0, -100, 100, 0, 0, 1};
        libevdev_enable_event_code(description_, of.type, code,
                                   of.type == EV_ABS ? &abs : nullptr);
      }
    }
    const int rc = libevdev_uinput_create_from_device(description_, LIBEVDEV_UINPUT_OPEN_MANAGED,
                                                      &device_);
    if (rc < 0) throw std::runtime_error(std::string("uinput: ") + std::strerror(-rc));
  }
  ~Device() {
    libevdev_uinput_destroy(device_);
    libevdev_free(description_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

 private:
  libevdev* description_ = nullptr;
  libevdev_uinput* device_ = nullptr;
};

std::size_t KeyboardsNow() {
  EvdevKeyboardSource source;
  source.Open(0);
  return source.KeyboardCount();
}

TEST(GuestSourceEdges, OnlyDevicesWithKeysOfTheTableAreKeyboards) {
  if (std::getenv("BRONDEL_IN_GUEST") == nullptr) GTEST_SKIP() << "not in the guest";
  const std::size_t before = KeyboardsNow();
  struct Case {
    const char* name;
    std::vector<Device::Codes> codes;
    bool keyboard;
  } const cases[] = {
      {"a mouse", {{EV_KEY, {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}}, {EV_REL, {REL_X, REL_Y}}}, false},
      {"a power button", {{EV_KEY, {KEY_POWER}}}, false},
      {"a lid switch", {{EV_SW, {SW_LID}}}, false},
      {"a pad", {{EV_KEY, {BTN_SOUTH, BTN_EAST, BTN_START}}, {EV_ABS, {ABS_X, ABS_Y}}}, false},
      {"media keys", {{EV_KEY, {KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_MUTE}}}, false},
      // A pad or a remote that sends keyboard keys: they are read as typed.
      {"a pad with keyboard keys", {{EV_KEY, {BTN_SOUTH, KEY_ENTER, KEY_UP}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device(c.name, c.codes);
    EXPECT_EQ(KeyboardsNow(), before + (c.keyboard ? 1 : 0));
  }
}

// The kernel keeps a few dozen events per reader; past that it drops them
// and says so (SYN_DROPPED). The state read afterwards is the keyboard's
// real one: a key held through the flood is down, keys tapped in it are up.
TEST(GuestSourceEdges, AnOverflowedBufferReadsAsTheKeyboardsRealState) {
  if (std::getenv("BRONDEL_IN_GUEST") == nullptr) GTEST_SKIP() << "not in the guest";
  TestKeyboard user;
  EvdevKeyboardSource source;
  source.Open(0);
  ScanCodeState state{};
  source.Read(state);

  struct Step {
    const char* note;
    bool aDown;  // A pressed before the flood, released before it otherwise
  } const steps[] = {{"A held through the flood", true}, {"A let go before the flood", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.note);
    user.Key(scan::A, step.aDown);
    for (int i = 0; i < 500; ++i) {
      user.Key(scan::B, true);
      user.Key(scan::B, false);
    }
    user.Key(scan::D, true);  // the last event, after the drop
    source.Read(state);
    EXPECT_EQ(state[scan::A] != 0, step.aDown);
    EXPECT_EQ(state[scan::B], 0);
    EXPECT_NE(state[scan::D], 0);
    user.Key(scan::D, false);
    source.Read(state);
    EXPECT_EQ(state[scan::D], 0);
  }
}

}  // namespace
}  // namespace brondel
