#pragma once

#include <array>
#include <cstdint>

#include "platform/virtual_keys.h"

namespace brondel {

// The 38 scan codes the program watches, in the order the flags are
// refreshed and the recorder walks them. F2 stands before F1.
extern const std::array<std::int16_t, 38> kWatchedKeyTable;

inline constexpr std::int16_t kScanLeftShift = 42;
inline constexpr std::int16_t kScanRightShift = 54;

// The virtual-key code of a scan code; 0 for every code not in the table.
std::int16_t ScanToVirtualKey(std::int16_t scanCode);

// The scan code of F1..F12 given its virtual-key code; 0 for any other code.
std::int16_t TriggerScanCode(std::int16_t functionKey);

// True for the scan codes the recorder treats as function keys (59..88).
constexpr bool IsFunctionKeyScan(std::int16_t scanCode) {
  return scanCode >= 59 && scanCode <= 88;
}

// The scan code the watched-key table gives for a virtual-key code, E0 keys
// with their +128; 0 when no watched key has that code.
std::int16_t WatchedScanCodeOf(std::uint8_t virtualKey);

}  // namespace brondel
