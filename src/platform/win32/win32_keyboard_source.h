#pragma once

#include "platform/keyboard_source.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;

namespace brondel {

// The system keyboard as a DirectInput 8 device, non-exclusive and in the
// background, so it sees keys while the emulator has the focus.
class Win32KeyboardSource : public KeyboardSource {
 public:
  Win32KeyboardSource() = default;
  ~Win32KeyboardSource() override;
  Win32KeyboardSource(const Win32KeyboardSource&) = delete;
  Win32KeyboardSource& operator=(const Win32KeyboardSource&) = delete;

  void Open(NativeWindow window) override;
  void Read(ScanCodeState& state) override;
  void Release() override;

  // Signalled by the device when a key goes down or up; null when the
  // device could not be given one.
  void* KeyEvent() const { return keyEvent_; }

 private:
  IDirectInput8A* directInput_ = nullptr;
  IDirectInputDevice8A* device_ = nullptr;
  void* keyEvent_ = nullptr;
};

}  // namespace brondel
