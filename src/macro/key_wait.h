#pragma once

#include <cstdint>
#include <optional>

#include "macro/macro_context.h"

namespace brondel {

// A wait hands over to polling this many ticks before its deadline. A sleep
// may end a little late; the tick a delay or a limit ends on must not, so
// the last stretch is polled as before.
inline constexpr std::uint32_t kWakeEarlyTicks = 2;
// The longest sleep when nothing else bounds it: only a wake-up the device
// failed to give would need it.
inline constexpr std::uint32_t kLongestSleepTicks = 1000;

// Sleeps until a key may have moved, or until kWakeEarlyTicks before the
// tick `deadline` (none: kLongestSleepTicks at most), and returns at once
// when that is already past, so that the caller polls the last stretch.
// Uncovered parts of the window are drawn again meanwhile. Never throws.
void WaitForKeys(MacroContext& context, std::optional<std::uint32_t> deadline);

}  // namespace brondel
