// The seams' contracts over the device backend on the guest's kernel: the
// keyboards under /dev/input with the uinput virtual keyboard, and the
// Scroll Lock light of the keyboards. The user types on a uinput keyboard
// of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "backends/evdev/evdev_key_injector.h"
#include "backends/evdev/evdev_keyboard_source.h"
#include "backends/evdev/evdev_keyboard_state_table.h"
#include "contract/contracts.h"
#include "guest_devices.h"

namespace brondel {
namespace {

class EvdevKeyboardWorld {
 public:
  static constexpr const char* kName = "Evdev";
  static constexpr bool kSeesKeysHeldAtOpen = true;
  static constexpr int kUnseenScanCode = -1;
  // A compositor keeps each window's picture; no exposure reaches a wait.
  static constexpr bool kWindowsNeverUncovered = true;

  EvdevKeyboardWorld() { injector_.Create(); }
  ~EvdevKeyboardWorld() {
    if (typist_.joinable()) typist_.join();
  }
  EvdevKeyboardWorld(const EvdevKeyboardWorld&) = delete;
  EvdevKeyboardWorld& operator=(const EvdevKeyboardWorld&) = delete;

  KeyboardSource& source() { return source_; }
  KeyInjector& injector() { return injector_; }
  NativeWindow window() { return 0; }
  void UncoverWindow() {}
  void DrawWindow() {}

  void UserKey(int scanCode, bool down) { user_.Key(scanCode, down); }
  void UserKeySoon(int scanCode, bool down) {
    typist_ = std::thread([this, scanCode, down] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      UserKey(scanCode, down);
    });
  }
  void Join() { typist_.join(); }

 private:
  TestKeyboard user_;
  EvdevKeyboardSource source_;
  EvdevKeyInjector injector_;
  std::thread typist_;
};

// The light of the user's keyboard; toggled elsewhere as a compositor or
// the console does, on every keyboard at once.
class EvdevKeyStateWorld {
 public:
  static constexpr const char* kName = "Evdev";

  KeyboardStateTable& table() { return table_; }
  bool LightOn() { return user_.ScrollLockLight(); }
  void UserToggles() {
    const int value = LightOn() ? 0 : 1;
    source_.ForEachScrollLockLight([value](int fd) {
      const input_event events[2] = {{{}, EV_LED, LED_SCROLLL, value},
                                     {{}, EV_SYN, SYN_REPORT, 0}};
      (void)!write(fd, events, sizeof events);
    });
  }

 private:
  TestKeyboard user_;
  EvdevKeyboardSource source_;  // never opened: the table opens each keyboard
  EvdevKeyboardStateTable table_{source_};
};

}  // namespace

// The other seams have no service of the device backend: the Linux and
// Windows suites run them.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BeeperContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FileFinderContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InstanceLockContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MessageDialogContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProgramStarterContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RegistryContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TickClockContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UrlOpenerContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UserFilesContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowFinderContract);

INSTANTIATE_CONTRACT(Guest, KeyboardContract, FakeKeyboardWorld, EvdevKeyboardWorld);
INSTANTIATE_CONTRACT(Guest, KeyStateTableContract, FakeKeyStateWorld, EvdevKeyStateWorld);

}  // namespace brondel
