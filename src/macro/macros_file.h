#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/tool_state.h"

namespace brondel {

// The macros file: the twelve slots in a form a person can read and edit.
//
//   brondel-macros 1
//   # comments and blank lines are ignored
//   F5: +A |120| -A +Right |0| +Up
//
// One line per slot that holds anything: the function key, a colon, then
// the slot's elements in order, separated by blanks: "+Key" a press, "-Key"
// a release, "|N|" a delay of N ticks before the element after it. Keys are
// the names of the 25 recordable keys (KeyName), read in any case.
inline constexpr std::string_view kMacrosFileVersionLine = "brondel-macros 1";

// The longest slot a recording can leave: the length limit plus one pass
// of 25 events and a delay field.
inline constexpr std::size_t kLongestRecordedSlot = 10062;

// The readable name of a recordable key's virtual-key code ("A", "Enter",
// "PageUp"); empty for every other code.
std::string_view KeyName(std::uint8_t virtualKey);
// The virtual-key code named `name` (any case); nothing when no recordable
// key has that name.
std::optional<std::uint8_t> KeyByName(std::string_view name);

// The readable form of one slot: "F5: +A |120| -A". Elements the recorder
// never writes (keys it cannot record, characters outside any element) are
// left out; they play as nothing.
std::string FormatMacroLine(int slotIndex, std::string_view macro);

// The whole file: the version line, a short comment, and one line per
// non-empty slot, F1 to F12.
std::string FormatMacrosFile(const std::array<std::string, kSlotCount>& macros);

struct MacrosFileProblem {
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string reason;
};

struct ParsedMacrosFile {
  // False when the text is not a macros file at all (no version line, or
  // another version): nothing was read.
  bool recognised = false;
  std::array<std::string, kSlotCount> macros;
  std::array<bool, kSlotCount> given{};  // a line set this slot
  std::vector<MacrosFileProblem> problems;  // lines skipped, in file order
};

// Reads the file's text. A line that does not parse is skipped with its
// reason; the other lines still load.
ParsedMacrosFile ParseMacrosFile(std::string_view text);

}  // namespace brondel
