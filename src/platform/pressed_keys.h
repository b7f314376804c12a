#pragma once

#include <array>
#include <cstdint>

namespace brondel {

// The virtual key each held physical key went out with, so that its release
// goes out with the same one. A played key's virtual key is looked up in the
// focused program's layout at each event; if the layout or the focus changes
// between a press and its release, a fresh lookup would release another key
// ('A' after 'Q') and leave the pressed one held down in the system.
class PressedKeys {
 public:
  // The virtual key to send for one event of the key `scanCode` (set-1 make
  // code, `extended` for an E0 key), whose lookup now gives `current`. A
  // press of a key not held takes `current` and keeps it; a press of a key
  // already held (a repeat) and its release take the kept one, and the
  // release forgets it. A release of a key not held takes `current`. Scan
  // code 0 means the key is known by its virtual key alone: `current`.
  std::uint16_t KeyFor(std::uint8_t scanCode, bool extended, bool release,
                       std::uint16_t current) {
    if (scanCode == 0) return current;
    std::uint16_t& kept = held_[(extended ? 256u : 0u) + scanCode];
    if (release) {
      const std::uint16_t key = kept != 0 ? kept : current;
      kept = 0;
      return key;
    }
    if (kept == 0) kept = current;
    return kept != 0 ? kept : current;
  }

 private:
  std::array<std::uint16_t, 512> held_{};  // 0: not held
};

}  // namespace brondel
