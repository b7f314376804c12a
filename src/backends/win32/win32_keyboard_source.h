#pragma once

#include <cstdint>

#include "platform/keyboard_source.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;

namespace brondel {

// The system keyboard as a DirectInput 8 device, non-exclusive and in the
// background, so it sees keys while the emulator has the focus.
class Win32KeyboardSource : public KeyboardSource {
 public:
  Win32KeyboardSource();
  ~Win32KeyboardSource() override;
  Win32KeyboardSource(const Win32KeyboardSource&) = delete;
  Win32KeyboardSource& operator=(const Win32KeyboardSource&) = delete;

  void Open(NativeWindow window) override;
  void Read(ScanCodeState& state) override;
  // Sleeps on the device's change event and a timer; a window of this
  // thread that needs painting, or a message sent or posted to the thread
  // (which the window answers, FormView::AnswerSystem), ends the wait too,
  // as WaitEnd::WindowNeedsPaint.
  WaitEnd WaitForChange(std::uint32_t timeoutMs) override;
  void Release() override;
  // Reads the device: a key is down, or the read fails (a device that
  // cannot be read is polled as before).
  bool KeyDownOrPending() override;

  // The message loop's rest while every key is up: the same wait, but any
  // message for the thread but a timer's ends it too, so that the window
  // stays live.
  enum class RestWake { Keys, Message, Time };
  RestWake WaitWhileResting(std::uint32_t timeoutMs);

  // An event that is set when the program is asked to end (the abort
  // request's waker): it ends every wait, the rest's included.
  void WakeOn(void* endEvent) { endEvent_ = endEvent; }

  // Signalled by the device when a key goes down or up; null when the
  // device could not be given one.
  void* KeyEvent() const { return keyEvent_; }
  // Whether waits end on a high-resolution timer (Windows 10 1803 and
  // later), rather than on a timeout in the system timer's steps.
  bool HasPreciseTimer() const { return preciseTimer_; }

 private:
  // True when the device's state, read now, differs from what the last
  // Read() returned, or reading now fails where it did not (or the other
  // way round).
  bool StateMoved();
  enum class Woken { Keys, Message, Time, End };
  // Sleeps until the performance counter reads `until`, the change event
  // is signalled (when `onKeys`) or a message of `wakeMask` comes.
  Woken SleepUntil(std::int64_t until, bool onKeys, unsigned long wakeMask,
                   unsigned long flags = 0);
  // After the change event: reads until the state shows the change, at
  // most the settle period and never past `until`.
  void Settle(std::int64_t until);

  IDirectInput8A* directInput_ = nullptr;
  IDirectInputDevice8A* device_ = nullptr;
  void* keyEvent_ = nullptr;
  void* timer_ = nullptr;
  void* endEvent_ = nullptr;
  bool preciseTimer_ = false;
  std::int64_t frequency_ = 1;
  ScanCodeState seen_{};
  bool lastReadFailed_ = false;
  bool open_ = false;  // acquired by Open, not yet released
};

}  // namespace brondel
