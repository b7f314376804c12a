#pragma once

#include <cstdint>

#include "platform/keyboard_state_table.h"

namespace brondel {

// Writes one entry of the keyboard state table: |state| into entry
// `virtualKey`, every other entry written back as read. Throws
// std::out_of_range for a code outside 0..255 and std::overflow_error for
// |state| above 255; the table is then left as it was.
void SetKeyState(KeyboardStateTable& table, std::int16_t virtualKey,
                 std::int16_t state);

// Scroll Lock on for a true (non-zero) state, off for false.
void SetScrollLock(KeyboardStateTable& table, std::int16_t state);

}  // namespace brondel
