#pragma once

#include <cstdint>
#include <span>

namespace brondel {

// One key as the program and the kernel number it: its virtual-key code
// (the byte a slot keeps, the Windows one), its scan code (set-1 make code,
// plus 128 for the E0 keys; 0 for a key only ever sent by its virtual key)
// and the kernel's code (KEY_* of linux/input-event-codes.h).
struct LinuxKeyRow {
  std::uint8_t virtualKey;
  std::uint8_t scanCode;
  std::uint16_t linuxKey;
};

// Every key of the program's key table, and the side-less modifiers.
std::span<const LinuxKeyRow> LinuxKeyRows();

// The kernel's code of a virtual key; 0 when there is none.
std::uint16_t LinuxKeyOfVirtualKey(std::uint8_t virtualKey);

// The kernel's code of a scan code; 0 when there is none.
std::uint16_t LinuxKeyOfScanCode(int scanCode);

// The scan code a kernel code reads as; 0 for a code the program does not
// know (mouse buttons, media keys). No allocation: called for every event.
std::uint8_t ScanCodeOfLinuxKey(std::uint16_t linuxKey);

// The key a player's event goes out as: by its scan code when it has one
// (`scanCode` without E0, `extended` for the E0 keys), else by its virtual
// key (Enter with `extended` is keypad Enter). 0 when there is none.
std::uint16_t LinuxKeyOfEvent(std::uint8_t virtualKey, std::uint8_t scanCode,
                              bool extended);

}  // namespace brondel
