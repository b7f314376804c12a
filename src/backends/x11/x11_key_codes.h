#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace brondel {

// One physical key: its scan code (set-1 make code, +128 for E0 keys), the
// keyboard's own XKB name for it and its Linux evdev code.
struct X11KeyName {
  std::uint8_t scanCode;
  std::string_view xkbName;
  std::uint16_t evdevCode;
};

// The keys this backend can name, every key of the program's tables among them.
std::span<const X11KeyName> X11KeyNames();

// Scan codes <-> the server's key codes, built from the keyboard's own key
// names, with the usual evdev numbering (key code = evdev code + 8) for keys
// the server does not name.
class X11KeyCodes {
 public:
  void Build(Display* display, bool useXkbNames);

  // 0 when the keyboard has no such key.
  KeyCode KeyCodeOf(std::uint8_t scanCode) const { return keyCodes_[scanCode]; }
  // 0 when the key code is none of the named keys.
  std::uint8_t ScanCodeOf(KeyCode keyCode) const { return scanCodes_[keyCode]; }

 private:
  void Add(std::uint8_t scanCode, int keyCode);

  std::array<KeyCode, 256> keyCodes_{};
  std::array<std::uint8_t, 256> scanCodes_{};
};

}  // namespace brondel
