#pragma once

#include "platform/key_injector.h"
#include "platform/pressed_keys.h"

namespace brondel {

// Key events through SendInput, with the fields keybd_event would fill; the
// virtual key of a key with a scan code is the one the focused program's
// keyboard layout gives that physical key.
class Win32KeyInjector : public KeyInjector {
 public:
  void SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
               std::uint32_t flags) override;
  bool FocusRefusesKeys() override;

 private:
  PressedKeys pressed_;
};

}  // namespace brondel
