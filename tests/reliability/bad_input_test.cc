// Input the program was never meant to get, and what it does with it: any
// byte in a slot, broken fields, huge and fractional numbers, adjustments
// outside the slider's range, odd registry text, crowded folders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/form_rig.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"
#include "support/registry_fixture.h"

namespace brondel::reliability {
namespace {

struct Played {
  std::string events;
  std::uint64_t firstAtMs = 0;  // when the first event went out
  bool threw = false;
  bool keysLeftDown = false;
};

// Plays `slot` with the adjustment `adjust`. A read costs `readCostMs`, so
// that even waits of weeks take a few thousand reads of virtual time.
Played Play(const std::string& slot, std::int16_t adjust,
            std::uint64_t readCostMs = 1) {
  FakeRig rig;
  rig.fake.system.journaling = false;
  rig.Load();
  rig.fake.keyboard.readCostMicros = readCostMs * 1000;
  rig.fake.view.slider = adjust;
  rig.Slot(vk::F5) = slot;
  const std::uint64_t start = rig.fake.clock.ElapsedMs();
  Played played;
  try {
    rig.form.PlayKeys(vk::F5);
  } catch (...) {
    played.threw = true;
  }
  played.events = SentKeys(rig.fake.injector);
  if (!rig.fake.injector.events.empty())
    played.firstAtMs = rig.fake.injector.events.front().atMs - start;
  played.keysLeftDown = !rig.fake.injector.KeysDown().empty();
  return played;
}

TEST(BadInput, EveryByteAloneAfterAMarkAndInADelayField) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    SCOPED_TRACE("byte " + std::to_string(b));
    // Alone: a mark with no key is an error, an opener nothing closes ends
    // the playback, anything else is skipped.
    const Played alone = Play(std::string(1, c), 0);
    EXPECT_EQ(alone.threw, b == 1 || b == 2);
    EXPECT_EQ(alone.events, "");
    // After a mark: whatever byte it is, it is the key.
    const Played pressed = Play(std::string("\x01") + c, 0);
    EXPECT_FALSE(pressed.threw);
    const std::string key = ReadableKey(static_cast<std::uint8_t>(b));
    EXPECT_EQ(pressed.events, "+" + key + " -" + key);
    EXPECT_FALSE(pressed.keysLeftDown) << "the player lets it go at the end";
    // Inside a field: the field ends there; only digits count.
    const Played field = Play(std::string("|") + c + "|\x01" "A", 0);
    EXPECT_FALSE(field.threw);
    const bool closes = c != '|';
    EXPECT_EQ(field.events, closes ? "+A -A" : "");
    // A wait ends with the first read at or past its target, and reads at
    // least once, for right Shift: its number of ticks plus one.
    if (closes) {
      const int digit = b >= '0' && b <= '9' ? b - '0' : 0;
      EXPECT_EQ(field.firstAtMs, static_cast<std::uint64_t>(digit + 1));
    }
  }
}

TEST(BadInput, BrokenElements) {
  struct Case {
    const char* name;
    std::string slot;
    std::string events;
    bool threw;
  };
  const Case cases[] = {
      {"down mark last", "\x01" "A\x01", "+A -A", true},
      {"up mark last", "\x01" "A\x02", "+A -A", true},
      {"field without closer", "\x01" "A|500", "+A -A", false},
      {"alternative opener without closer", "\x01" "A{500", "+A -A", false},
      {"closer only", "|", "", false},
      {"two fields in a row", MacroOf("|5| |7| +A"), "+A -A", false},
      {"release of a key never pressed", MacroOf("-A"), "-A", false},
      {"press twice, release once", MacroOf("+A +A -A"), "+A +A -A", false},
      {"zero bytes", std::string("\0\0\x01\0", 4), "+#0 -#0", false},
  };
  for (const Case& c : cases) {
    const Played played = Play(c.slot, 0);
    EXPECT_EQ(played.events, c.events) << c.name;
    EXPECT_EQ(played.threw, c.threw) << c.name;
    EXPECT_FALSE(played.keysLeftDown) << c.name;
  }
}

TEST(BadInput, NumbersAndAdjustments) {
  // A negative adjustment lengthens every delay by its size; a wait beyond
  // 2^31 - 1 ticks is an error that ends the playback before the event.
  constexpr std::uint64_t kNoEvent = ~0ull;
  struct Case {
    std::string field;
    std::int16_t adjust;
    std::uint64_t pressAt;  // kNoEvent: the playback ends at the field
  };
  const Case cases[] = {
      {"|500|", -1, 501},
      {"|500|", -32768, 33268},
      {"|500|", 32767, 0},
      {"|0|", -32768, 32768},
      {"|9999999999|", 0, kNoEvent},        // ten digits, far too long
      {"|9999999999|", 32767, kNoEvent},
      {"|2147483647|", 0, 2147483647},      // the longest wait there is
      {"|2147483648|", 0, kNoEvent},
      {"|2147483647|", -1, kNoEvent},       // lengthened past it
      {"|2147516414|", 32767, 2147483647},  // shortened back into range
      {"|0.5|", 0, 0},                      // rounds to the even neighbour
      {"|1.5|", 0, 2},
      {"|.5|", 0, 0},                       // no digits before the point: 0
      {"|7.|", 0, 7},
      {"|1.2.3|", 0, 1},
      {"|12345678901234|", 0, 1234567890},  // ten characters are read
      {"|-5|", 0, 0},                       // no sign: no digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " adjusted by " + std::to_string(c.adjust));
    // A read of 2^20 ticks: a wait of 2^31 ticks takes 2048 reads.
    const Played played = Play(c.field + MacroOf("+A"), c.adjust,
                               c.pressAt > 100000 ? 1u << 20 : 1u);
    if (c.pressAt == kNoEvent) {
      EXPECT_TRUE(played.threw);
      EXPECT_EQ(played.events, "");
      continue;
    }
    EXPECT_FALSE(played.threw);
    EXPECT_EQ(played.events, "+A -A");
    // A wait ends at the first read at or past its target.
    EXPECT_GE(played.firstAtMs, c.pressAt);
    EXPECT_LE(played.firstAtMs, c.pressAt + (c.pressAt > 100000 ? 2u << 20 : 2u));
  }
}

// The player keeps the keys it holds in press order, in a list of 256
// entries: a key pressed and released many times takes one entry, not one
// per press.
TEST(BadInput, MoreThan256PressesOfReleasedKeysPlayBack) {
  std::string slot;
  for (int i = 0; i < 300; ++i) slot += MacroOf("+A -A");
  const Played played = Play(slot, 0);
  EXPECT_FALSE(played.threw);
  EXPECT_FALSE(played.keysLeftDown);
  EXPECT_EQ(std::count(played.events.begin(), played.events.end(), '+'), 300);
}

TEST(BadInput, RegistryTextThatIsNotAscii) {
  // Latin-1 and UTF-8 bytes, a blank, a quote: taken byte for byte, and
  // passed on as the command line unchanged.
  const std::string texts[] = {
      "C:\\Spiele\\Gr\xf6\xdf" "e\\vgs.exe",
      "C:\\\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\\vgs.exe",
      "\"C:\\Program Files\\VGS\\vgs.exe\" -fullscreen",
      "\xff\xfe\x01",
  };
  for (const std::string& text : texts) {
    FakeRig rig;
    rig.fake.files.folders[rig.fake.files.programFolder] = {};
    PutEmulatorInRegistry(rig.fake.registry, text);
    rig.Load();
    EXPECT_EQ(rig.form.State().EmulatorPath, text);
    rig.form.btnStart_Click();
    EXPECT_EQ(rig.fake.programs.started, std::vector<std::string>{text});
  }
}

TEST(BadInput, AThousandMatchingFiles) {
  FakeRig rig;
  std::vector<FakeFile>& folder = rig.fake.files.folders[rig.fake.files.programFolder];
  folder.push_back({"old-vgs.exe", true});  // a folder whose name matches
  for (int i = 0; i < 1000; ++i)
    folder.push_back({"copy" + std::to_string(i) + "-VGS.EXE"});
  rig.Load();
  EXPECT_EQ(rig.form.State().EmulatorPath, "C:\\Games\\Brondel\\copy0-VGS.EXE");
}

}  // namespace
}  // namespace brondel::reliability
