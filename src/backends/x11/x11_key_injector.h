#pragma once

#include "platform/key_injector.h"
#include "backends/x11/x11_session.h"

namespace brondel {

// Key events through XTest: they reach whatever window has the focus as if
// typed. The scan code goes back to the server's key code through the same
// table the keyboard source reads with, so a replay presses the very key
// that was recorded.
class X11KeyInjector : public KeyInjector {
 public:
  explicit X11KeyInjector(X11Session& session) : session_(session) {}

  void SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
               std::uint32_t flags) override;
  // A round trip: the server has then taken, and time-stamped, every event.
  void WaitDelivered() override;

  // The server key code an event would use; 0 when the keyboard has no such
  // key.
  KeyCode KeyCodeFor(std::uint8_t virtualKey, std::uint8_t scanCode,
                     std::uint32_t flags);

 private:
  X11Session& session_;
  bool checked_ = false;
};

// The keysym of a Windows virtual-key code; NoSymbol for codes without one.
KeySym VirtualKeyToKeySym(std::uint8_t virtualKey);

}  // namespace brondel
