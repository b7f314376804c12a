#include "backends/evdev/evdev_keyboard_state_table.h"

#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/virtual_keys.h"

namespace brondel {

bool EvdevKeyboardStateTable::Get(VirtualKeyTable& table) {
  table.fill(0);
  bool read = false;
  // On when any keyboard shows it: a light switched elsewhere may have
  // been switched on one keyboard only.
  keyboards_.ForEachScrollLockLight([&](int fd) {
    unsigned char leds[(LED_CNT + 7) / 8] = {};
    if (ioctl(fd, EVIOCGLED(sizeof leds), leds) < 0) return;
    if ((leds[LED_SCROLLL / 8] & (1 << (LED_SCROLLL % 8))) != 0) table[kVkScrollLock] = 1;
    read = true;
  });
  return read;
}

bool EvdevKeyboardStateTable::Set(const VirtualKeyTable& table) {
  const int value = (table[kVkScrollLock] & 1) != 0 ? 1 : 0;
  bool done = false;
  // NOTE: a compositor sets the lights too, from its own lock state, when
  // a lock key moves: it may put this light out again. On the console and
  // under the compositors tried it stays as set until then.
  keyboards_.ForEachScrollLockLight([&](int fd) {
    const input_event events[2] = {{{}, EV_LED, LED_SCROLLL, value},
                                   {{}, EV_SYN, SYN_REPORT, 0}};
    if (write(fd, events, sizeof events) == static_cast<ssize_t>(sizeof events))
      done = true;
  });
  return done;
}

}  // namespace brondel
