#pragma once

#include <functional>
#include <string_view>

#include "input/dinput.h"
#include "macro/tool_state.h"
#include "platform/abort_request.h"
#include "platform/beeper.h"
#include "platform/form_view.h"
#include "platform/key_injector.h"
#include "platform/keyboard_state_table.h"
#include "platform/tick_clock.h"

namespace brondel {

// What the recorder, the player and the dispatcher work on.
struct MacroContext {
  ToolState& state;
  DInput& input;
  KeyboardStateTable& keyStates;
  TickClock& clock;
  KeyInjector& injector;
  Beeper& beeper;
  FormView& view;
  // Raised from outside to end the program: a recording or a playback
  // ends at once, as right Shift ends a playback.
  const AbortRequest& abort;
  // A recording or a playback ends at once, as on `abort`, also while the
  // user's session is switched away: the keys read then are another
  // user's, and the keys sent would reach that user. Unlike `abort` the
  // program goes on, and plays again once the session is back.
  bool MustEnd() const { return abort.Raised() || !input.SessionActive(); }

  // Says what holds the thread ("Recording F5", "Repeating F5") where the
  // user looks; the window puts its own text back after the tick. Optional.
  std::function<void(std::string_view)> showActivity;
};

}  // namespace brondel
