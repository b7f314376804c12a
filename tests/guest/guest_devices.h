#pragma once

// The guest's stand-ins for the world around the program: a keyboard the
// user types on (a uinput device of its own, with a Scroll Lock light), and
// a reader that stamps every event another device sends, as a program
// reading that device would get them.

#include <linux/input.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

struct libevdev;
struct libevdev_uinput;

namespace brondel {

// Microseconds on the monotonic clock, the kernel's stamps' time base.
std::int64_t NowUs();

// A keyboard the user types on: made at construction, unplugged at
// destruction.
class TestKeyboard {
 public:
  explicit TestKeyboard(const std::string& name = "Brondel test keyboard");
  ~TestKeyboard();
  TestKeyboard(const TestKeyboard&) = delete;
  TestKeyboard& operator=(const TestKeyboard&) = delete;

  // A key by the program's scan code.
  void Key(int scanCode, bool down);
  // One repeat of a held key, as a keyboard sends while the key stays down.
  void Repeat(int scanCode);
  // A press and its release `heldMs` later.
  void Tap(int scanCode, int heldMs = 20);
  const std::string& Node() const { return node_; }
  // The Scroll Lock light as the programs left it.
  bool ScrollLockLight() const;
  // Waits until a program has set the light to `on` (it may be already),
  // at most `timeoutMs`; whether it is.
  bool WaitForLight(bool on, int timeoutMs);

 private:
  libevdev* description_ = nullptr;
  libevdev_uinput* device_ = nullptr;
  std::string node_;
};

// Brings virtual terminal `vt` (1 for tty1) to the front, as chvt does, and
// returns once the kernel has made the switch.
void SwitchToTerminal(int vt);

// Another session in front for the life of the object: the switch to
// terminal `vt`, and back to the first one at the end, however the test
// ends.
class AnotherSessionInFront {
 public:
  explicit AnotherSessionInFront(int vt = 2) { SwitchToTerminal(vt); }
  // A switch back that fails leaves the next test to say so.
  ~AnotherSessionInFront() {
    try {
      SwitchToTerminal(1);
    } catch (const std::exception&) {
    }
  }
  AnotherSessionInFront(const AnotherSessionInFront&) = delete;
  AnotherSessionInFront& operator=(const AnotherSessionInFront&) = delete;
};

// Every event a device sends, with the kernel's stamp, read on a thread of
// its own from the moment of construction.
class DeviceReader {
 public:
  struct Event {
    std::int64_t us;  // the kernel's stamp on the monotonic clock
    std::uint16_t code;
    std::int32_t value;  // 1 down, 0 up
  };

  explicit DeviceReader(const std::string& node);
  ~DeviceReader();
  DeviceReader(const DeviceReader&) = delete;
  DeviceReader& operator=(const DeviceReader&) = delete;

  // The key events so far (repeats left out).
  std::vector<Event> Events();
  void Clear();
  // Waits until `done` holds for the events so far, at most `timeoutMs`.
  bool WaitFor(const std::function<bool(const std::vector<Event>&)>& done,
               int timeoutMs);
  // The kernel codes the device holds down now.
  std::vector<std::uint16_t> KeysDown() const;

 private:
  void Run();

  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable moved_;
  std::vector<Event> events_;
  std::thread thread_;
};

// The events of `events` for one kernel code.
std::vector<DeviceReader::Event> EventsOf(const std::vector<DeviceReader::Event>& events,
                                          std::uint16_t code);

// The key events of `events` as "+A -A" (a key outside the chart as its
// kernel code, "#183").
std::string Readable(const std::vector<DeviceReader::Event>& events);

}  // namespace brondel
