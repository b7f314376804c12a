#pragma once

#include "input/dinput.h"
#include "macro/tool_state.h"

namespace brondel {

// When Timer1 may rest. A window stops its polling timer while the keyboard
// is idle and starts it again on the next key event, to save the CPU the
// 1 ms ticks would cost. Resting must change nothing a user can see: it is
// allowed only after a tick that needs no successor, one that itself saw
// every watched key up and left every function key's latch clear. A latch
// that a recording or playback left set is cleared only by a tick that sees
// its key up; without that tick the next press of the key would be taken
// for the old one and ignored.
class TimerRest {
 public:
  // Looks at the window's tool state and keyboard flags; both must outlive
  // this object.
  TimerRest(const ToolState& state, const DInput& input)
      : state_(state), input_(input) {}

  // Asked right after each tick. True when the tick that just ended leaves
  // nothing for another tick to do. The window still has to make sure that
  // no key moved since that tick's read (the system's own state) before it
  // stops the timer.
  bool MayRest() const;

 private:
  const ToolState& state_;
  const DInput& input_;
};

}  // namespace brondel
