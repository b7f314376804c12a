#include "macro/macros_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/form_rig.h"
#include "input/key_tables.h"
#include "macro/macro_format.h"
#include "support/key_chart.h"
#include "support/readable_keys.h"

namespace brondel {
namespace {

// The file with one slot set.
std::string FileWith(int slotIndex, const std::string& macro) {
  std::array<std::string, kSlotCount> macros;
  macros[static_cast<std::size_t>(slotIndex)] = macro;
  return FormatMacrosFile(macros);
}

void ExpectRoundTrip(int slotIndex, const std::string& macro, const std::string& what) {
  const ParsedMacrosFile parsed = ParseMacrosFile(FileWith(slotIndex, macro));
  ASSERT_TRUE(parsed.recognised) << what;
  EXPECT_TRUE(parsed.problems.empty()) << what << ": " << parsed.problems[0].reason;
  EXPECT_EQ(parsed.macros[static_cast<std::size_t>(slotIndex)], macro) << what;
}

TEST(MacrosFileTest, TheReadableLine) {
  const std::string macro = MacroOf("+A |120| -A +Right |0| +Up");
  EXPECT_EQ(FormatMacroLine(4, macro), "F5: +A |120| -A +Right |0| +Up");
  EXPECT_EQ(FormatMacroLine(11, ""), "F12:");
  const ParsedMacrosFile parsed =
      ParseMacrosFile("brondel-macros 1\nF5: +A |120| -A +Right |0| +Up\n");
  EXPECT_EQ(parsed.macros[4], macro);
}

// Every key of the tests' chart by its name, in the file's spelling and in
// lower case, to its code and back; one slot with every key reads back.
TEST(MacrosFileTest, EveryKeyByNameAndBack) {
  std::string all;
  for (const ChartKey& chart : ChartKeys()) {
    const std::string name(chart.name);
    EXPECT_EQ(KeyName(chart.virtualKey), name);
    EXPECT_EQ(KeyByName(name), chart.virtualKey) << name;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(KeyByName(lower), chart.virtualKey) << lower;
    std::string tap;
    AppendEvent(tap, kDownMarkCode, chart.virtualKey);
    AppendDelayField(tap, 75);
    AppendEvent(tap, kUpMarkCode, chart.virtualKey);
    ExpectRoundTrip(0, tap, name);
    all += tap;
  }
  ExpectRoundTrip(11, all, "every key in one slot");
  EXPECT_EQ(FormatMacroLine(0, MacroOf("+Z |5| +NumpadEnter -F24")),
            "F1: +Z |5| +NumpadEnter -F24");
  // Codes that are no key have no name, and play as nothing in the file.
  for (const int code : {0, 1, 2, 7, 16, 17, 18, 136, 255})
    EXPECT_TRUE(KeyName(static_cast<std::uint8_t>(code)).empty()) << code;
}

// Whether `slot` holds only what a recorder writes: marks with recordable
// keys, and delay fields of digits.
bool InRecorderForm(const std::string& slot) {
  for (std::size_t i = 0; i < slot.size();) {
    if (slot[i] == '|') {
      const std::size_t closer = slot.find('|', i + 1);
      if (closer == std::string::npos || closer == i + 1 || closer - i - 1 > 10) return false;
      for (std::size_t d = i + 1; d < closer; ++d)
        if (slot[d] < '0' || slot[d] > '9') return false;
      i = closer + 1;
    } else if ((slot[i] == kDownMarkCode || slot[i] == kUpMarkCode) && i + 1 < slot.size() &&
               !KeyName(static_cast<std::uint8_t>(slot[i + 1])).empty()) {
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

TEST(MacrosFileTest, TheFuzzCorpusSlotsRoundTrip) {
  int slots = 0;
  for (const auto& entry : std::filesystem::directory_iterator(BRONDEL_FUZZ_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Playback seeds are a header and a slot (an even mode byte).
    if (bytes.empty() || (bytes[0] & 1) != 0) continue;
    const std::string slot = bytes.substr(8);
    const std::string name = entry.path().filename().string();
    if (InRecorderForm(slot)) {
      ExpectRoundTrip(4, slot, name);
      ++slots;
      continue;
    }
    // Seeds the fuzzer found hold bytes no recording has; the file keeps
    // their recordable events, and what it keeps reads back the same.
    const ParsedMacrosFile once = ParseMacrosFile(FileWith(4, slot));
    EXPECT_TRUE(once.problems.empty()) << name;
    EXPECT_EQ(FormatMacroLine(4, once.macros[4]), FormatMacroLine(4, slot)) << name;
  }
  EXPECT_GT(slots, 0);
}

TEST(MacrosFileTest, WhatTheRecorderLeavesRoundTrips) {
  // A release of a key held since the last recording, delays of 10 digits,
  // a full slot: the edges of what a recording can hold.
  ExpectRoundTrip(0, MacroOf("-A |5| +S"), "a left-over release");
  ExpectRoundTrip(1, MacroOf("+Enter |2147483647| -Enter"), "the longest delay");

  // The recorder itself, stopped by the length limit.
  FakeRig rig;
  rig.Load();
  rig.form.State().CurrentKey = vk::F5;
  FakeKeyboard& keyboard = rig.fake.keyboard;
  keyboard.Hold(scan::Shift, 0, 30);
  keyboard.Hold(scan::F5, 0, 40);
  for (int i = 0; i < 4000; ++i) {
    // Five keys together, with the same pass, a long delay between.
    for (const int key : {scan::A, scan::S, scan::D, scan::W, scan::Up})
      keyboard.Hold(key, 100 + i * 20, 110 + i * 20);
  }
  rig.form.RecordKeys();
  const std::string& slot = rig.Slot(vk::F5);
  ASSERT_GT(slot.size(), 10000u);
  ASSERT_LE(slot.size(), kLongestRecordedSlot);
  ExpectRoundTrip(4, slot, "a slot ended by the length limit");
}

TEST(MacrosFileTest, ALineAsLongAsTheLongestRecordingLoads) {
  // With the default keys a pass writes at most 25 events and a delay
  // field; with every key but the 14 hotkeys recorded, 103 of them.
  static_assert(kLongestDefaultSlot == 10062);
  EXPECT_EQ(kLongestRecordedSlot, 10000u + 2u * 103u + 12u);
  // 10218 characters: 5109 events.
  std::string line = "F3:";
  for (std::size_t i = 0; i < kLongestRecordedSlot / 4; ++i) line += " +PageDown -PageDown";
  line += " +Z";
  std::string text = "brondel-macros 1\n" + line + "\n";
  ParsedMacrosFile parsed = ParseMacrosFile(text);
  ASSERT_TRUE(parsed.problems.empty());
  EXPECT_EQ(parsed.macros[2].size(), kLongestRecordedSlot);

  parsed = ParseMacrosFile(text.substr(0, text.size() - 1) + " -Z\n");
  ASSERT_EQ(parsed.problems.size(), 1u);
  EXPECT_EQ(parsed.problems[0].reason,
            "longer than any recording can be (more than 10218 characters)");
  EXPECT_TRUE(parsed.macros[2].empty());
}

TEST(MacrosFileTest, BadLinesAreSkippedWithTheirReason) {
  struct Case {
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      // unknown keys: a misspelling, Shift without its side, F25
      {"F1: +A |10| -Qq", "unknown key \"Qq\""},
      {"F1: +Shift", "unknown key \"Shift\""},
      {"F1: +F25", "unknown key \"F25\""},
      {"F1: +", "unknown key \"\""},
      // numbers: letters, a sign, more than 32 bits, more than 10 digits
      {"F1: +A |1x0| -A", "bad delay \"|1x0|\" (want |N|, N from 0 to 2147483647 ticks)"},
      {"F1: +A |-5| -A", "bad delay \"|-5|\" (want |N|, N from 0 to 2147483647 ticks)"},
      {"F1: +A |4294967296| -A",
       "bad delay \"|4294967296|\" (want |N|, N from 0 to 2147483647 ticks)"},
      // a delay longer than any wait the player can make
      {"F1: +A |2147483648| -A",
       "bad delay \"|2147483648|\" (want |N|, N from 0 to 2147483647 ticks)"},
      {"F1: +A |4294967295| -A",
       "bad delay \"|4294967295|\" (want |N|, N from 0 to 2147483647 ticks)"},
      {"F1: +A |00000000001| -A",
       "bad delay \"|00000000001|\" (want |N|, N from 0 to 2147483647 ticks)"},
      // a delay field cut in two by a blank
      {"F1: +A | 10| -A", "bad delay \"|\" (want |N|, N from 0 to 2147483647 ticks)"},
      // a token that is nothing
      {"F1: +A 120 -A", "cannot read \"120\" (want +Key, -Key or |N|)"},
      // function keys: none, an unknown one, F13
      {"+A |120| -A", "no function key before a colon"},
      {"G5: +A", "unknown function key \"G5\" (want F1 to F12)"},
      {"F13: +A", "unknown function key \"F13\" (want F1 to F12)"},
      // a slot given twice: the first stands
      {"F5: +B", "F5 was already given on line 2"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("brondel-macros 1\nF5: +A\n") + c.line + "\nF6: +S\n";
    const ParsedMacrosFile parsed = ParseMacrosFile(text);
    ASSERT_EQ(parsed.problems.size(), 1u) << c.line;
    EXPECT_EQ(parsed.problems[0].line, 3) << c.line;
    EXPECT_EQ(parsed.problems[0].reason, c.reason) << c.line;
    EXPECT_TRUE(IsMacro(parsed.macros[4], "+A")) << c.line << ": the others load";
    EXPECT_TRUE(IsMacro(parsed.macros[5], "+S")) << c.line;
    EXPECT_TRUE(parsed.macros[0].empty()) << c.line;
  }
}

TEST(MacrosFileTest, WhatAPersonMayWriteLoads) {
  // Windows line ends, a byte order mark, comments, blank lines, any case,
  // extra blanks, an empty slot, leading zeros.
  const ParsedMacrosFile parsed = ParseMacrosFile(
      "\xEF\xBB\xBF" "brondel-macros 1\r\n# mine\r\n\r\n  f2 :  +a   |007|  -a \r\nF4:\r\n"
      "F7: +pagedown -PAGEDOWN");
  ASSERT_TRUE(parsed.recognised);
  EXPECT_TRUE(parsed.problems.empty());
  EXPECT_TRUE(IsMacro(parsed.macros[1], "+A |7| -A"));
  EXPECT_TRUE(parsed.given[3]);
  EXPECT_TRUE(IsMacro(parsed.macros[6], "+PageDown -PageDown"));
}

TEST(MacrosFileTest, ATextWithoutTheVersionLineIsNotAMacrosFile) {
  for (const char* text : {"", "\n", "F5: +A\n", "brondel-macros 2\nF5: +A\n",
                           "\x89PNG\r\n\x1a\n", "# comment\nbrondel-macros 1\n"}) {
    const ParsedMacrosFile parsed = ParseMacrosFile(text);
    EXPECT_FALSE(parsed.recognised) << text;
    EXPECT_TRUE(parsed.macros[4].empty());
  }
}

// --- play modes: "F5 repeat:", "F5 toggle:" ---

TEST(MacrosFilePlayModeTest, ReadAndWrittenAfterTheKey) {
  struct Case {
    const char* line;      // as a person may write it
    PlayMode mode;
    const char* macro;     // what the slot holds
    const char* written;   // the line as a save writes it
  };
  const Case cases[] = {
      {"F5: +A |40| -A", PlayMode::Once, "+A |40| -A", "F5: +A |40| -A"},
      {"F5 repeat: +A |40| -A", PlayMode::Repeat, "+A |40| -A", "F5 repeat: +A |40| -A"},
      {"F5 toggle: +A", PlayMode::Toggle, "+A", "F5 toggle: +A"},
      // any case, blanks anywhere, and "once" said outright
      {"  f5   REPEAT :+a", PlayMode::Repeat, "+A", "F5 repeat: +A"},
      {"F5\tToggle\t: +a", PlayMode::Toggle, "+A", "F5 toggle: +A"},
      {"F5 once: +A", PlayMode::Once, "+A", "F5: +A"},
      // a mode alone: kept for the slot's next recording
      {"F5 toggle:", PlayMode::Toggle, "", "F5 toggle:"},
  };
  for (const Case& c : cases) {
    const ParsedMacrosFile parsed =
        ParseMacrosFile(std::string("brondel-macros 1\n") + c.line + "\n");
    ASSERT_TRUE(parsed.problems.empty()) << c.line << ": " << parsed.problems[0].reason;
    EXPECT_EQ(parsed.modes[4], c.mode) << c.line;
    EXPECT_TRUE(IsMacro(parsed.macros[4], c.macro)) << c.line;
    const std::string saved = FormatMacrosFile(parsed.macros, parsed.modes, parsed.layout,
                                               {});
    EXPECT_EQ(saved, std::string("brondel-macros 1\n") + c.written + "\n") << c.line;
    // ...and a new file writes the same line.
    EXPECT_NE(FormatMacrosFile(parsed.macros, parsed.modes).find(std::string("\n") +
                                                                 c.written + "\n"),
              std::string::npos)
        << c.line;
  }
}

TEST(MacrosFilePlayModeTest, AnUnknownModeSkipsTheLineAndKeepsIt) {
  const std::string text = "brondel-macros 1\nF5 turbo: +A\nF6 repeat: +S\nF7 once once: +D\n";
  const ParsedMacrosFile parsed = ParseMacrosFile(text);
  ASSERT_EQ(parsed.problems.size(), 2u);
  EXPECT_EQ(parsed.problems[0].line, 2);
  EXPECT_EQ(parsed.problems[0].reason,
            "unknown play mode \"turbo\" (want once, repeat or toggle)");
  EXPECT_EQ(parsed.problems[1].reason,
            "unknown play mode \"once once\" (want once, repeat or toggle)");
  EXPECT_TRUE(parsed.macros[4].empty());
  EXPECT_EQ(parsed.modes[4], PlayMode::Once);
  EXPECT_EQ(parsed.modes[5], PlayMode::Repeat) << "the others load";
  EXPECT_EQ(FormatMacrosFile(parsed.macros, parsed.modes, parsed.layout, {}), text)
      << "kept, in its place, for the user to mend";
}

TEST(MacrosFilePlayModeTest, EveryModeOfEverySlotRoundTrips) {
  std::array<std::string, kSlotCount> macros;
  PlayModes modes{};
  for (int i = 0; i < kSlotCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    macros[index] = i % 4 == 3 ? "" : MacroOf("+A |" + std::to_string(i) + "| -A");
    modes[index] = static_cast<PlayMode>(i % 3);
  }
  const std::string text = FormatMacrosFile(macros, modes);
  const ParsedMacrosFile parsed = ParseMacrosFile(text);
  EXPECT_TRUE(parsed.problems.empty());
  EXPECT_EQ(parsed.macros, macros);
  // F4 and F12 play once and hold nothing: no line, and once they stay.
  EXPECT_EQ(parsed.modes, modes);
  EXPECT_EQ(text.find("F4"), std::string::npos);
  EXPECT_NE(text.find("\nF8 repeat:\n"), std::string::npos);
}

TEST(MacrosFilePlayModeTest, AFileOfSlotsThatPlayOnceIsWrittenAsBefore) {
  // Files written before slots had modes, read and saved again: byte for
  // byte, every line of them once-slots.
  const std::string files[] = {
      "brondel-macros 1\nF5: +A |120| -A +Right |0| +Up\nF6: +Enter |35| -Enter\n",
      "brondel-macros 1\n# mine\n\nF1:\nF12: +W |7| -W\n# end\n",
  };
  for (const std::string& text : files) {
    const ParsedMacrosFile parsed = ParseMacrosFile(text);
    EXPECT_TRUE(parsed.problems.empty());
    EXPECT_EQ(parsed.modes, PlayModes{}) << text;
    EXPECT_EQ(FormatMacrosFile(parsed.macros, parsed.modes, parsed.layout, {}), text);
    EXPECT_EQ(FormatMacrosFile(parsed.macros, parsed.layout, {}), text);
  }
  std::array<std::string, kSlotCount> macros;
  macros[4] = MacroOf("+A |120| -A");
  EXPECT_EQ(FormatMacrosFile(macros, PlayModes{}), FormatMacrosFile(macros));
}

TEST(MacrosFilePlayModeTest, ARenewedSlotThatHoldsNothingKeepsALineForItsMode) {
  std::array<std::string, kSlotCount> macros;
  PlayModes modes{};
  const ParsedMacrosFile parsed = ParseMacrosFile("brondel-macros 1\nF5: +A\nF6: +S\n");
  std::array<bool, kSlotCount> renewed{};
  renewed[4] = renewed[5] = true;
  modes[4] = PlayMode::Repeat;  // F5 cleared but repeats; F6 cleared
  EXPECT_EQ(FormatMacrosFile(macros, modes, parsed.layout, renewed),
            "brondel-macros 1\nF5 repeat:\n");
}

}  // namespace
}  // namespace brondel
