#pragma once

#include "platform/keyboard_state_table.h"
#include "backends/evdev/evdev_keyboard_source.h"

namespace brondel {

// The kernel keeps no key table for a program; the one entry that matters,
// Scroll Lock (kVkScrollLock), is the Scroll Lock light of the keyboards,
// set on each one that has it. Every other entry reads as 0 and is not
// written.
class EvdevKeyboardStateTable : public KeyboardStateTable {
 public:
  explicit EvdevKeyboardStateTable(EvdevKeyboardSource& keyboards)
      : keyboards_(keyboards) {}

  // On while any keyboard's light is on; false when none has one.
  bool Get(VirtualKeyTable& table) override;
  // Sets every keyboard's light; false when none has one or none took it.
  bool Set(const VirtualKeyTable& table) override;

 private:
  EvdevKeyboardSource& keyboards_;
};

}  // namespace brondel
