#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_tables.h"
#include "macro/recorder.h"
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
// the names of the key table (kKeys, KeyName), read in any case. A slot
// that does not play once says how it plays after its key:
//
//   F6 repeat: +J |40| -J
//   F7 toggle: +K |40| -K
//
// (a slot of no elements gets a line for its mode alone, "F8 toggle:").
inline constexpr std::string_view kMacrosFileVersionLine = "brondel-macros 1";

// The longest slot a recording can leave: the length limit plus one pass
// in which every recorded key moved, each event two characters, and a delay
// field of at most 12 ("|", 10 digits, "|"). With the default keys that is
// 10062; with every key but the hotkeys recorded, the most a file may give.
constexpr std::size_t LongestRecordedSlot(std::size_t recordedKeys) {
  return kMaxMacroLength + 2 * recordedKeys + 12;
}
inline constexpr std::size_t kLongestDefaultSlot =
    LongestRecordedSlot(kDefaultRecordedKeyCount);
inline constexpr std::size_t kLongestRecordedSlot = LongestRecordedSlot(kMostRecordedKeys);

// The readable name of a key's virtual-key code ("A", "Enter", "PageUp",
// "NumpadEnter"); empty for every code that is no key.
std::string_view KeyName(std::uint8_t virtualKey);
// The virtual-key code named `name` (any case); nothing when no key has
// that name.
std::optional<std::uint8_t> KeyByName(std::string_view name);

// The readable form of one slot: "F5: +A |120| -A". Elements the recorder
// never writes (keys it cannot record, characters outside any element) are
// left out; they play as nothing.
std::string FormatMacroLine(int slotIndex, std::string_view macro,
                            PlayMode mode = PlayMode::Once);

// How the file names a play mode ("once", "repeat", "toggle"), and the
// mode a name (any case) stands for.
std::string_view PlayModeName(PlayMode mode);
std::optional<PlayMode> PlayModeByName(std::string_view name);

// The largest delay a file may give: the longest wait the player can
// make (a wait is a signed 32-bit count of ticks).
inline constexpr std::uint32_t kLongestDelay = 2147483647;

// The most a macros file may hold: far more than twelve full slots and
// their comments. A larger file is not read at all.
inline constexpr std::size_t kMacrosFileMaxBytes = 2 * 1024 * 1024;

// One line of a macros file after its version line, as the file had it
// (blanks around it trimmed).
struct MacrosFileLine {
  enum class Kind {
    Text,     // a comment or a blank line
    Slot,     // the line that set `slot`
    Skipped,  // a line that did not read; `slot` is the one it names, or -1
  };
  Kind kind = Kind::Text;
  int slot = -1;
  std::string text;  // Text and Skipped lines
  bool operator==(const MacrosFileLine&) const = default;
};

// A new file's lines: the short comment that says what the file is.
std::vector<MacrosFileLine> DefaultMacrosFileLayout();

// The whole file: the version line, then `layout` with each slot's line
// showing the slot as it is now. Comments, blank lines and the lines that
// did not read stay where they were, except those naming a slot that is
// `renewed` (recorded or cleared since the file was read): that slot's
// new content wins. Slots that had no line follow at the end, F1 to F12.
// `written`, when given, receives the new file's layout, as a parse of it
// would give.
// `modes` gives each slot's play mode; without it every slot plays once.
std::string FormatMacrosFile(const std::array<std::string, kSlotCount>& macros,
                             const PlayModes& modes,
                             const std::vector<MacrosFileLine>& layout,
                             const std::array<bool, kSlotCount>& renewed,
                             std::vector<MacrosFileLine>* written = nullptr);
std::string FormatMacrosFile(const std::array<std::string, kSlotCount>& macros,
                             const std::vector<MacrosFileLine>& layout,
                             const std::array<bool, kSlotCount>& renewed,
                             std::vector<MacrosFileLine>* written = nullptr);
// A new file: the default layout, one line per slot that holds anything or
// does not play once.
std::string FormatMacrosFile(const std::array<std::string, kSlotCount>& macros,
                             const PlayModes& modes = {});

struct MacrosFileProblem {
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string reason;
};

// How many problems a parse keeps with their reason; the rest are counted.
inline constexpr std::size_t kMacrosFileProblemsKept = 20;

struct ParsedMacrosFile {
  // False when the text is not a macros file at all (no version line, or
  // another version): nothing was read.
  bool recognised = false;
  std::array<std::string, kSlotCount> macros;
  PlayModes modes{};
  std::array<bool, kSlotCount> given{};  // a line set this slot
  // The first lines skipped, in file order, and how many were skipped.
  std::vector<MacrosFileProblem> problems;
  std::size_t problemCount = 0;
  std::vector<MacrosFileLine> layout;  // every line after the version line
};

// Reads the file's text. A line that does not parse is skipped with its
// reason; the other lines still load.
ParsedMacrosFile ParseMacrosFile(std::string_view text);

}  // namespace brondel
