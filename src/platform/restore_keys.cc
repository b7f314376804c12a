#include "platform/restore_keys.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/skip_on_error.h"

namespace brondel {

namespace {

struct Key {
  std::uint8_t virtualKey;
  std::uint8_t scanCode;
};
constexpr Key kAlt{18, 56};
constexpr Key kSpace{32, 57};
constexpr Key kR{82, 19};

void Press(KeyInjector& injector, Key key) {
  injector.SendKey(key.virtualKey, key.scanCode, 0);
}
void Release(KeyInjector& injector, Key key) {
  injector.SendKey(key.virtualKey, key.scanCode, kKeyEventKeyUp);
}

}  // namespace

void SendRestoreKeys(KeyInjector& injector) {
  // Keys pressed and not yet let go, so that a failing event leaves none of
  // them held.
  std::array<Key, 2> held{};
  std::size_t count = 0;
  const auto press = [&](Key key) {
    held[count++] = key;
    Press(injector, key);
  };
  const auto release = [&](Key key) {
    Release(injector, key);
    --count;
  };
  try {
    press(kAlt);
    press(kSpace);
    release(kSpace);
    release(kAlt);
    press(kR);
    release(kR);
  } catch (...) {
    while (count > 0) {
      const Key key = held[--count];
      SkipOnError([&] { Release(injector, key); });
    }
    throw;
  }
}

}  // namespace brondel
