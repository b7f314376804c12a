#pragma once

#include <cstdint>

namespace brondel {

// Flag bits of one injected key event, with the values the Windows keyboard
// event call gives them.
inline constexpr std::uint32_t kKeyEventExtendedKey = 1;
inline constexpr std::uint32_t kKeyEventKeyUp = 2;

// Delivers key events to whatever window has the keyboard focus.
class KeyInjector {
 public:
  virtual ~KeyInjector() = default;

  // One press (no kKeyEventKeyUp) or one release of a key. `scanCode` is the
  // set-1 make code without the E0 prefix, kKeyEventExtendedKey marks an E0
  // key; 0 means "no scan code", and the backend goes by `virtualKey`.
  // Throws SystemError when the event cannot be delivered.
  virtual void SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
                       std::uint32_t flags) = 0;

  // Returns once every event sent so far has been taken by the system,
  // which stamps it then. By default SendKey has already waited for that.
  virtual void WaitDelivered() {}
};

}  // namespace brondel
