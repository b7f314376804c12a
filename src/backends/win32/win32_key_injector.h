#pragma once

#include "platform/key_injector.h"

namespace brondel {

// Key events through SendInput, with the fields keybd_event would fill.
class Win32KeyInjector : public KeyInjector {
 public:
  void SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
               std::uint32_t flags) override;
  bool FocusRefusesKeys() override;
};

}  // namespace brondel
