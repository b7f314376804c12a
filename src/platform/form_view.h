#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/native_window.h"

namespace brondel {

// What the window logic needs of the toolkit window that hosts it. Each
// toolkit (Qt, Win32, the fake) builds its window from the control table and
// implements this.
class FormView {
 public:
  virtual ~FormView() = default;
  // The window the keyboard device is bound to and that owns opened pages.
  virtual NativeWindow Handle() = 0;
  // The window's current title.
  virtual std::string Caption() = 0;
  // Switches the polling timer Timer1 off and on.
  virtual void SetTimerEnabled(bool enabled) = 0;
  // The timing slider HScroll1's current value.
  virtual std::int16_t SliderValue() = 0;
  // Puts the slider at `value` (the one kept from the last run).
  virtual void SetSliderValue(std::int16_t value) = 0;
  // Sets the text of the control named `controlName` (a label).
  virtual void SetControlText(std::string_view controlName,
                              std::string_view text) = 0;
  // Draws what the system asks to have drawn again (an uncovered part of
  // the window) and handles nothing else: called while a recording or a
  // playback holds the thread, when no other window event may run.
  virtual void PaintNow() = 0;
  // Answers what the system and the window manager ask of a live window
  // while a recording or a playback holds the thread: are you alive
  // (Windows counts a thread that looks at its messages as responsive, a
  // window manager pings), draw this, and close, which raises the abort
  // request so that the recording or playback ends and the window closes
  // after it. Nothing the user does is handled: keys, clicks and the slider
  // wait for the tick's end. Called on every pass of the key wait; cheap
  // when called often (it may look only every so many milliseconds).
  virtual void AnswerSystem() = 0;
};

}  // namespace brondel
