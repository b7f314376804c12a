#include "guest_devices.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "backends/evdev/evdev_key_codes.h"
#include "input/key_tables.h"

namespace brondel {

std::int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SwitchToTerminal(int vt) {
  const int fd = open("/dev/tty0", O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("/dev/tty0: ") + std::strerror(errno));
  const bool done = ioctl(fd, VT_ACTIVATE, vt) == 0 && ioctl(fd, VT_WAITACTIVE, vt) == 0;
  const int error = errno;
  close(fd);
  if (!done)
    throw std::runtime_error("switch to tty" + std::to_string(vt) + ": " + std::strerror(error));
}

TestKeyboard::TestKeyboard(const std::string& name) {
  description_ = libevdev_new();
  libevdev_set_name(description_, name.c_str());
  libevdev_set_id_bustype(description_, BUS_USB);
  libevdev_enable_event_type(description_, EV_KEY);
  for (const LinuxKeyRow& row : LinuxKeyRows())
    libevdev_enable_event_code(description_, EV_KEY, row.linuxKey, nullptr);
  libevdev_enable_event_type(description_, EV_LED);
  for (const unsigned led : {0u + LED_NUML, 0u + LED_CAPSL, 0u + LED_SCROLLL})
    libevdev_enable_event_code(description_, EV_LED, led, nullptr);
  const int rc = libevdev_uinput_create_from_device(description_, LIBEVDEV_UINPUT_OPEN_MANAGED,
                                                    &device_);
  if (rc < 0) throw std::runtime_error(std::string("uinput: ") + std::strerror(-rc));
  const char* node = libevdev_uinput_get_devnode(device_);
  node_ = node != nullptr ? node : "";
}

TestKeyboard::~TestKeyboard() {
  libevdev_uinput_destroy(device_);
  libevdev_free(description_);
}

void TestKeyboard::Key(int scanCode, bool down) {
  const std::uint16_t code = LinuxKeyOfScanCode(scanCode);
  if (code == 0) throw std::invalid_argument("no key of scan code " + std::to_string(scanCode));
  libevdev_uinput_write_event(device_, EV_KEY, code, down ? 1 : 0);
  libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0);
}

void TestKeyboard::Repeat(int scanCode) {
  libevdev_uinput_write_event(device_, EV_KEY, LinuxKeyOfScanCode(scanCode), 2);
  libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0);
}

void TestKeyboard::Tap(int scanCode, int heldMs) {
  Key(scanCode, true);
  // The user's finger on the key: the time a press lasts, not a wait for
  // anything.
  std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
  Key(scanCode, false);
}

bool TestKeyboard::ScrollLockLight() const {
  const int fd = open(node_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char leds[(LED_CNT + 7) / 8] = {};
  const bool read = ioctl(fd, EVIOCGLED(sizeof leds), leds) >= 0;
  close(fd);
  return read && (leds[LED_SCROLLL / 8] & (1 << (LED_SCROLLL % 8))) != 0;
}

bool TestKeyboard::WaitForLight(bool on, int timeoutMs) {
  // The kernel hands each light a program sets to the uinput descriptor.
  const int fd = libevdev_uinput_get_fd(device_);
  const std::int64_t end = NowUs() + std::int64_t{timeoutMs} * 1000;
  while (ScrollLockLight() != on) {
    const std::int64_t left = end - NowUs();
    if (left <= 0) return false;
    pollfd set{fd, POLLIN, 0};
    if (poll(&set, 1, static_cast<int>(left / 1000) + 1) <= 0) continue;
    input_event events[16];
    (void)!read(fd, events, sizeof events);
  }
  return true;
}

DeviceReader::DeviceReader(const std::string& node) {
  fd_ = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(node + ": " + std::strerror(errno));
  int clock = CLOCK_MONOTONIC;
  ioctl(fd_, EVIOCSCLOCKID, &clock);
  if (pipe2(stop_, O_CLOEXEC) < 0) throw std::runtime_error("pipe");
  thread_ = std::thread([this] { Run(); });
}

DeviceReader::~DeviceReader() {
  (void)!write(stop_[1], "x", 1);
  thread_.join();
  close(stop_[0]);
  close(stop_[1]);
  close(fd_);
}

void DeviceReader::Run() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    input_event batch[64];
    const ssize_t got = read(fd_, batch, sizeof batch);
    if (got <= 0) {
      if (fds[0].revents & (POLLHUP | POLLERR)) return;  // the device went
      continue;
    }
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
      const input_event& event = batch[i];
      if (event.type != EV_KEY || event.value == 2) continue;
      events_.push_back({static_cast<std::int64_t>(event.input_event_sec) * 1000000 +
                             event.input_event_usec,
                         event.code, event.value});
    }
    moved_.notify_all();
  }
}

std::vector<DeviceReader::Event> DeviceReader::Events() {
  std::lock_guard lock(mutex_);
  return events_;
}

void DeviceReader::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

bool DeviceReader::WaitFor(const std::function<bool(const std::vector<Event>&)>& done,
                           int timeoutMs) {
  std::unique_lock lock(mutex_);
  return moved_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return done(events_); });
}

std::vector<std::uint16_t> DeviceReader::KeysDown() const {
  unsigned char keys[(KEY_CNT + 7) / 8] = {};
  std::vector<std::uint16_t> down;
  if (ioctl(fd_, EVIOCGKEY(sizeof keys), keys) < 0) return down;
  for (unsigned code = 0; code < KEY_CNT; ++code)
    if ((keys[code / 8] & (1 << (code % 8))) != 0) down.push_back(static_cast<std::uint16_t>(code));
  return down;
}

std::vector<DeviceReader::Event> EventsOf(const std::vector<DeviceReader::Event>& events,
                                          std::uint16_t code) {
  std::vector<DeviceReader::Event> of;
  for (const auto& event : events)
    if (event.code == code) of.push_back(event);
  return of;
}

std::string Readable(const std::vector<DeviceReader::Event>& events) {
  std::string text;
  for (const auto& event : events) {
    if (!text.empty()) text += ' ';
    text += event.value != 0 ? '+' : '-';
    const KeyInfo* key = KeyOfScan(ScanCodeOfLinuxKey(event.code));
    text += key != nullptr ? std::string(key->name) : "#" + std::to_string(event.code);
  }
  return text;
}

}  // namespace brondel
