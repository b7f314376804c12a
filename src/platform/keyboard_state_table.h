#pragma once

#include <array>
#include <cstdint>

namespace brondel {

// 256 entries indexed by virtual-key code; bit 0 of an entry is the key's
// toggle (Scroll Lock on, Caps Lock on), bit 7 its pressed state.
using VirtualKeyTable = std::array<std::uint8_t, 256>;

// The keyboard state table of the program's thread, and with it the toggle
// lights. Entry kVkScrollLock (virtual_keys.h) is Scroll Lock; a backend
// must make the light follow it.
class KeyboardStateTable {
 public:
  virtual ~KeyboardStateTable() = default;
  // Both return false when the system call fails; nothing is thrown.
  virtual bool Get(VirtualKeyTable& table) = 0;
  virtual bool Set(const VirtualKeyTable& table) = 0;
};

}  // namespace brondel
