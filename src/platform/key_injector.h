#pragma once

#include <cstdint>

#include "platform/system_error.h"

namespace brondel {

// Flag bits of one injected key event, with the values the Windows keyboard
// event call gives them.
inline constexpr std::uint32_t kKeyEventExtendedKey = 1;
inline constexpr std::uint32_t kKeyEventKeyUp = 2;

// What SendKey throws when the system took fewer events than it was given
// and kept them from the focused window: on Windows, a program running at a
// higher integrity level (as administrator, when this one is not) takes no
// keys from this one.
class KeysRefused : public SystemError {
 public:
  using SystemError::SystemError;
};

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

  // Whether the window with the keyboard focus belongs to a program that
  // the system keeps from taking this one's keys, whatever SendKey then
  // reports (Windows' UIPI: a process of a higher integrity level). False
  // when it cannot be told, and where the system has no such rule.
  virtual bool FocusRefusesKeys() { return false; }

  // Returns once every event sent so far has been taken by the system,
  // which stamps it then. By default SendKey has already waited for that.
  virtual void WaitDelivered() {}
};

}  // namespace brondel
