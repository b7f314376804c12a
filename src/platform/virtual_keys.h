#pragma once

#include <cstdint>

namespace brondel {

// Virtual-key codes every layer and backend agrees on; each is spelled here
// only. Scroll Lock's entry in the keyboard state table carries its light.
inline constexpr std::int16_t kVkScrollLock = 145;
inline constexpr std::int16_t kFirstFunctionKey = 112;  // F1
inline constexpr std::int16_t kLastFunctionKey = 123;   // F12

// True for F1..F12.
constexpr bool IsFunctionKey(int virtualKey) {
  return virtualKey >= kFirstFunctionKey && virtualKey <= kLastFunctionKey;
}

}  // namespace brondel
