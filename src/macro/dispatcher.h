#pragma once

#include "macro/macro_context.h"

namespace brondel {

// One tick of the polling timer: the record modifier (left Shift) with a
// slot's play key (F1..F12; ToolState::Hotkeys) records that slot, a new
// press of the play key alone plays it (in the slot's play mode),
// each said through context.showActivity as it starts; once the program is asked to
// end from outside, nothing starts. Switches the timer off for the
// tick and on again at its end; never throws.
void Timer1_Timer(MacroContext& context);

}  // namespace brondel
