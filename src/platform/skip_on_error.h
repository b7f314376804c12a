#pragma once

#include <utility>

namespace brondel {

// Runs one step and swallows whatever it throws, so that a procedure whose
// rule is "a failing step is skipped" reads as one line per step. Returns
// whether the step completed.
template <typename Step>
bool SkipOnError(Step&& step) noexcept {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace brondel
