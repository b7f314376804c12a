#pragma once

#include "macro/macro_context.h"

namespace brondel {

// One tick of the polling timer: left Shift with F1..F12 records that key's
// slot, a new press of F1..F12 alone plays it (in the slot's play mode),
// each said through context.showActivity as it starts; once the program is asked to
// end from outside, nothing starts. Switches the timer off for the
// tick and on again at its end; never throws.
void Timer1_Timer(MacroContext& context);

}  // namespace brondel
