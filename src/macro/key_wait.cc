#include "macro/key_wait.h"

#include <algorithm>

#include "platform/skip_on_error.h"

namespace brondel {

void WaitForKeys(MacroContext& context, std::optional<std::uint32_t> deadline) {
  for (;;) {
    // Only what the system asks: no click, key or slider event runs, so no
    // tick can nest. A close raises the request looked at next.
    SkipOnError([&] { context.view.AnswerSystem(); });
    // Ending from outside, or the session away: the caller looks and ends.
    if (context.MustEnd()) return;
    std::uint32_t timeout = kLongestSleepTicks;
    if (deadline) {
      // Signed: a deadline already passed, however the counter wrapped.
      const auto left = static_cast<std::int32_t>(*deadline - context.clock.Now());
      if (left <= static_cast<std::int32_t>(kWakeEarlyTicks)) return;
      timeout = std::min(static_cast<std::uint32_t>(left) - kWakeEarlyTicks,
                         kLongestSleepTicks);
    }
    if (context.input.WaitForChange(timeout) != WaitEnd::WindowNeedsPaint) return;
    // Only drawing: no click, key or slider event runs, so no tick can nest.
    SkipOnError([&] { context.view.PaintNow(); });
  }
}

}  // namespace brondel
