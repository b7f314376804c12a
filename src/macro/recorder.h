#pragma once

#include <cstdint>

#include "macro/macro_context.h"

namespace brondel {

// A recording ends once the slot holds more than this many characters...
inline constexpr std::size_t kMaxMacroLength = 10000;
// ...or once more than this many ticks passed without an event...
inline constexpr std::uint32_t kIdleLimitTicks = 50000;
// ...or once every read of the keyboard failed for this long.
inline constexpr std::uint32_t kFailedReadLimitTicks = 1000;

// Records into the slot of state.CurrentKey until a function key is newly
// pressed, the slot is full, the keyboard stays idle or the program is
// asked to end from outside (context.abort), or the user's session is
// switched away (the slot keeps what came before). Between passes that
// find nothing it sleeps until a key moves; it returns only when the
// recording has ended and never throws.
void RecordKeys(MacroContext& context);

}  // namespace brondel
