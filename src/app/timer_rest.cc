#include "app/timer_rest.h"

#include <cstddef>

namespace brondel {

bool TimerRest::MayRest() const {
  // The flags as the tick left them: its own read, or the recorder's last.
  for (const std::int16_t scan : state_.WatchedKeys)
    if (input_.KeyDown.at(static_cast<std::size_t>(scan)) != 0) return false;
  for (std::int16_t code = kFirstFunctionKey; code <= kLastFunctionKey; ++code)
    if (state_.KeyWasDown[static_cast<std::size_t>(code)] != 0) return false;
  return true;
}

}  // namespace brondel
