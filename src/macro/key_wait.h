#pragma once

#include <cstdint>
#include <optional>

#include "macro/macro_context.h"

namespace brondel {

// A wait hands over to polling this many ticks before its deadline. A sleep
// may end a little late; the tick a delay or a limit ends on must not, so
// the last stretch is polled as before.
inline constexpr std::uint32_t kWakeEarlyTicks = 2;
// The longest sleep: the window answers the system's are-you-alive
// questions (a window manager's ping, which arrives on the toolkit's own
// connection and cannot end the sleep) at least this often.
inline constexpr std::uint32_t kLongestSleepTicks = 250;

// Sleeps until a key may have moved, or until kWakeEarlyTicks before the
// tick `deadline` (none: kLongestSleepTicks at most), and returns at once
// when that is already past, so that the caller polls the last stretch.
// Returns at once, too, when the program is asked to end from outside
// (context.abort) or the session is switched away (MacroContext::MustEnd),
// each of which also ends a sleep.
// Uncovered parts of the window are drawn again meanwhile, and the window
// answers the system (FormView::AnswerSystem). Never throws.
void WaitForKeys(MacroContext& context, std::optional<std::uint32_t> deadline);

}  // namespace brondel
