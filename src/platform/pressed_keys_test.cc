#include "platform/pressed_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace brondel {
namespace {

constexpr std::uint16_t kA = 'A';
constexpr std::uint16_t kQ = 'Q';

struct Event {
  std::uint8_t scanCode;
  bool extended;
  bool release;
  std::uint16_t current;  // what the layout in use gives now
  std::uint16_t sent;     // what goes out
};

struct Case {
  const char* name;
  std::vector<Event> events;
};

TEST(PressedKeysTest, ReleaseGoesOutWithItsPressKey) {
  const Case cases[] = {
      // US, then AZERTY between press and release: 'A' is released.
      {"layout changes while held", {{30, false, false, kA, kA}, {30, false, true, kQ, kA}}},
      // Released, the key takes the layout in use again.
      {"next press takes the new layout",
       {{30, false, false, kA, kA}, {30, false, true, kQ, kA}, {30, false, false, kQ, kQ},
        {30, false, true, kQ, kQ}}},
      // A repeat keeps the held key, so one release lets it go.
      {"repeat keeps the held key",
       {{30, false, false, kA, kA}, {30, false, false, kQ, kA}, {30, false, true, kQ, kA}}},
      // E0 keys and their plain namesakes are held apart.
      {"E0 key apart from its namesake",
       {{0x1D, false, false, 0xA2, 0xA2}, {0x1D, true, false, 0xA3, 0xA3},
        {0x1D, false, true, 0x11, 0xA2}, {0x1D, true, true, 0x11, 0xA3}}},
      // Released without a press we saw: the lookup stands.
      {"release never pressed", {{30, false, true, kQ, kQ}}},
      // Without a scan code the virtual key is the key: nothing is kept.
      {"no scan code", {{0, false, false, kA, kA}, {0, false, true, kQ, kQ}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PressedKeys keys;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const Event& e = c.events[i];
      EXPECT_EQ(e.sent, keys.KeyFor(e.scanCode, e.extended, e.release, e.current))
          << "event " << i;
    }
  }
}

}  // namespace
}  // namespace brondel
