#include "input/scroll_lock.h"

#include <cstdlib>
#include <stdexcept>

#include "input/key_tables.h"

namespace brondel {

void SetKeyState(KeyboardStateTable& table, std::int16_t virtualKey,
                 std::int16_t state) {
  VirtualKeyTable entries{};
  // A failed read goes unnoticed, as does a failed write below.
  (void)table.Get(entries);
  if (virtualKey < 0 || virtualKey > 255)
    throw std::out_of_range("virtual-key code outside the state table");
  const int magnitude = std::abs(static_cast<int>(state));
  if (magnitude > 255) throw std::overflow_error("key state above 255");
  entries[static_cast<std::size_t>(virtualKey)] =
      static_cast<std::uint8_t>(magnitude);
  (void)table.Set(entries);
}

void SetScrollLock(KeyboardStateTable& table, std::int16_t state) {
  // A true flag is -1, which stores as 1: toggled on, not pressed.
  SetKeyState(table, kVkScrollLock, state != 0 ? -1 : 0);
}

}  // namespace brondel
