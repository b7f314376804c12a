#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual_keys.h"

namespace brondel {

// One key of the keyboard: the name the macros file, settings.ini and
// --help give it, the byte a slot keeps for it (its Windows virtual-key
// code), and its scan code as the keyboard device numbers it (the set-1
// make code, plus 128 for the keys sent with the E0 prefix).
struct KeyInfo {
  std::string_view name;
  std::uint8_t code;
  std::int16_t scan;
  bool standard;           // on a standard 105-key keyboard
  bool recordedByDefault;  // one of the 25 keys a recording holds by default

  bool Extended() const { return scan >= 128; }
  // The make code without the E0 prefix.
  std::uint8_t MakeCode() const { return static_cast<std::uint8_t>(scan & 0x7F); }
  // The virtual key that goes out for it: its code, but for keypad Enter.
  std::uint8_t SentVirtualKey() const;
};

// Keypad Enter: Windows gives it Enter's virtual key (13) and tells the two
// apart by the extended flag alone. A slot keeps one byte per key, so it
// takes 14, a code Windows leaves unassigned, and goes out as 13 with E0.
inline constexpr std::uint8_t kCodeKeypadEnter = 14;
inline constexpr std::uint8_t kVkReturn = 13;

inline std::uint8_t KeyInfo::SentVirtualKey() const {
  return code == kCodeKeypadEnter ? kVkReturn : code;
}

// Every key the program knows. The order is the order in which the keys are
// read and walked, so keys a recorder pass sees together are written in it:
// the 38 keys watched by default come first in the order they always had
// (F2 before F1), then the rest of a 105-key keyboard, then F13..F24.
// clang-format off
inline constexpr KeyInfo kKeys[] = {
    // The 38 watched by default: 25 recorded, left Shift, F1..F12.
    {"A", 65, 30, true, true},   {"S", 83, 31, true, true},
    {"D", 68, 32, true, true},   {"W", 87, 17, true, true},
    {"J", 74, 36, true, true},   {"K", 75, 37, true, true},
    {"L", 76, 38, true, true},   {"I", 73, 23, true, true},
    {"B", 66, 48, true, true},   {"N", 78, 49, true, true},
    {"1", 49, 2, true, true},    {"2", 50, 3, true, true},
    {"9", 57, 10, true, true},   {"0", 48, 11, true, true},
    {"LeftShift", 160, 42, true, false},
    {"F2", 113, 60, true, false},  {"F1", 112, 59, true, false},
    {"F3", 114, 61, true, false},  {"F4", 115, 62, true, false},
    {"F5", 116, 63, true, false},  {"F6", 117, 64, true, false},
    {"F7", 118, 65, true, false},  {"F8", 119, 66, true, false},
    {"F9", 120, 67, true, false},  {"F10", 121, 68, true, false},
    {"F11", 122, 87, true, false}, {"F12", 123, 88, true, false},
    {"Up", 38, 200, true, true},       {"Down", 40, 208, true, true},
    {"Left", 37, 203, true, true},     {"Right", 39, 205, true, true},
    {"Enter", 13, 28, true, true},     {"Insert", 45, 210, true, true},
    {"Home", 36, 199, true, true},     {"PageUp", 33, 201, true, true},
    {"PageDown", 34, 209, true, true}, {"Delete", 46, 211, true, true},
    {"End", 35, 207, true, true},
    // The rest of the main block, row by row.
    {"Esc", 27, 1, true, false},
    {"Backquote", 192, 41, true, false},
    {"3", 51, 4, true, false},  {"4", 52, 5, true, false},
    {"5", 53, 6, true, false},  {"6", 54, 7, true, false},
    {"7", 55, 8, true, false},  {"8", 56, 9, true, false},
    {"Minus", 189, 12, true, false}, {"Equal", 187, 13, true, false},
    {"Backspace", 8, 14, true, false},
    {"Tab", 9, 15, true, false},
    {"Q", 81, 16, true, false}, {"E", 69, 18, true, false},
    {"R", 82, 19, true, false}, {"T", 84, 20, true, false},
    {"Y", 89, 21, true, false}, {"U", 85, 22, true, false},
    {"O", 79, 24, true, false}, {"P", 80, 25, true, false},
    {"LeftBracket", 219, 26, true, false}, {"RightBracket", 221, 27, true, false},
    {"Backslash", 220, 43, true, false},  // # beside Enter on ISO keyboards
    {"CapsLock", 20, 58, true, false},
    {"F", 70, 33, true, false}, {"G", 71, 34, true, false},
    {"H", 72, 35, true, false},
    {"Semicolon", 186, 39, true, false}, {"Quote", 222, 40, true, false},
    {"IntlBackslash", 226, 86, true, false},  // the ISO key beside left Shift
    {"Z", 90, 44, true, false}, {"X", 88, 45, true, false},
    {"C", 67, 46, true, false}, {"V", 86, 47, true, false},
    {"M", 77, 50, true, false},
    {"Comma", 188, 51, true, false}, {"Period", 190, 52, true, false},
    {"Slash", 191, 53, true, false},
    {"RightShift", 161, 54, true, false},
    {"LeftCtrl", 162, 29, true, false},  {"LeftWin", 91, 219, true, false},
    {"LeftAlt", 164, 56, true, false},   {"Space", 32, 57, true, false},
    {"RightAlt", 165, 184, true, false}, {"RightWin", 92, 220, true, false},
    {"Menu", 93, 221, true, false},      {"RightCtrl", 163, 157, true, false},
    // Above the editing keys.
    {"PrintScreen", 44, 183, true, false}, {"ScrollLock", 145, 70, true, false},
    {"Pause", 19, 197, true, false},
    // The numeric keypad.
    {"NumLock", 144, 69, true, false},
    {"NumpadDivide", 111, 181, true, false},
    {"NumpadMultiply", 106, 55, true, false},
    {"NumpadSubtract", 109, 74, true, false},
    {"Numpad7", 103, 71, true, false}, {"Numpad8", 104, 72, true, false},
    {"Numpad9", 105, 73, true, false},
    {"NumpadAdd", 107, 78, true, false},
    {"Numpad4", 100, 75, true, false}, {"Numpad5", 101, 76, true, false},
    {"Numpad6", 102, 77, true, false},
    {"Numpad1", 97, 79, true, false},  {"Numpad2", 98, 80, true, false},
    {"Numpad3", 99, 81, true, false},
    {"NumpadEnter", kCodeKeypadEnter, 156, true, false},
    {"Numpad0", 96, 82, true, false},
    {"NumpadDecimal", 110, 83, true, false},
    // Beyond a standard keyboard: some keyboards, mice and pads send these.
    {"F13", 124, 100, false, false}, {"F14", 125, 101, false, false},
    {"F15", 126, 102, false, false}, {"F16", 127, 103, false, false},
    {"F17", 128, 104, false, false}, {"F18", 129, 105, false, false},
    {"F19", 130, 106, false, false}, {"F20", 131, 107, false, false},
    {"F21", 132, 108, false, false}, {"F22", 133, 109, false, false},
    {"F23", 134, 110, false, false}, {"F24", 135, 118, false, false},
};
// clang-format on

inline constexpr std::size_t kKeyCount = std::size(kKeys);

constexpr std::size_t CountKeys(bool KeyInfo::*column) {
  std::size_t count = 0;
  for (const KeyInfo& key : kKeys) count += key.*column ? 1u : 0u;
  return count;
}
inline constexpr std::size_t kStandardKeyCount = CountKeys(&KeyInfo::standard);
inline constexpr std::size_t kDefaultRecordedKeyCount =
    CountKeys(&KeyInfo::recordedByDefault);

inline constexpr std::int16_t kScanLeftShift = 42;
inline constexpr std::int16_t kScanRightShift = 54;

// The scan code of F1..F12 given its virtual-key code; 0 for any other code.
std::int16_t TriggerScanCode(std::int16_t functionKey);

// True for the scan codes of F1..F12, the keys that end a recording.
constexpr bool IsFunctionKeyScan(std::int16_t scanCode) {
  return (scanCode >= 59 && scanCode <= 68) || scanCode == 87 || scanCode == 88;
}

// The keys the program itself answers to, never recorded: F1..F12 (play,
// and record with left Shift), left Shift, and right Shift (ends a
// playback).
constexpr bool IsHotkeyScan(std::int16_t scanCode) {
  return IsFunctionKeyScan(scanCode) || scanCode == kScanLeftShift ||
         scanCode == kScanRightShift;
}
inline constexpr std::size_t kHotkeyCount = [] {
  std::size_t count = 0;
  for (const KeyInfo& key : kKeys) count += IsHotkeyScan(key.scan) ? 1u : 0u;
  return count;
}();

// The most keys a recording can hold at once: every key but the hotkeys.
// (Hotkeys moved by settings.ini are as many keys: twelve play keys, the
// record modifier and the abort key, all different.)
inline constexpr std::size_t kMostRecordedKeys = kKeyCount - kHotkeyCount;

inline constexpr std::size_t kPlayKeyCount = 12;
using PlayKeyScans = std::array<std::int16_t, kPlayKeyCount>;

// The keys the program answers to, by scan code: the play keys of slots
// 1..12 (F1..F12 in the macros file, whatever keys they are), the record
// modifier held with a play key to record its slot, and the abort key that
// ends a playback. settings.ini's PlayKeys, RecordModifier and AbortKey;
// every key is a different one.
struct HotkeySet {
  PlayKeyScans play;
  std::int16_t recordModifier;
  std::int16_t abort;

  bool operator==(const HotkeySet&) const = default;
  // The slot (0..11) whose play key `scanCode` is; -1 for none.
  constexpr int SlotOf(std::int16_t scanCode) const {
    for (std::size_t slot = 0; slot < kPlayKeyCount; ++slot)
      if (play[slot] == scanCode) return static_cast<int>(slot);
    return -1;
  }
  constexpr bool IsPlayKey(std::int16_t scanCode) const { return SlotOf(scanCode) >= 0; }
  constexpr bool Has(std::int16_t scanCode) const {
    return IsPlayKey(scanCode) || scanCode == recordModifier || scanCode == abort;
  }
};

// The three sets of play keys the menu offers: F1..F12 (the default),
// F13..F24 (keyboards, mice and pads that have them), and the keypad's
// 1..9, 0, its decimal point and Enter.
inline constexpr PlayKeyScans kPlayKeysF1 = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88};
inline constexpr PlayKeyScans kPlayKeysF13 = {100, 101, 102, 103, 104, 105,
                                              106, 107, 108, 109, 110, 118};
inline constexpr PlayKeyScans kPlayKeysNumpad = {79, 80, 81, 75, 76, 77,
                                                 71, 72, 73, 82, 83, 156};
inline constexpr HotkeySet kDefaultHotkeys = {kPlayKeysF1, kScanLeftShift, kScanRightShift};

// settings.ini's PlayKeys (twelve key names), RecordModifier and AbortKey
// (one name each), read on their own: the keys, or why the text is refused.
// The sets are checked against each other by HotkeysClash.
struct PlayKeysValue {
  PlayKeyScans keys{};
  std::string refusal;  // empty when the text was taken
};
PlayKeysValue ParsePlayKeys(std::string_view text);
struct HotkeyValue {
  std::int16_t key = 0;
  std::string refusal;
};
HotkeyValue ParseHotkey(std::string_view text);
// Names in the table's spelling, separated by blanks.
std::string PlayKeysText(const PlayKeyScans& keys);
std::string_view KeyName(std::int16_t scanCode);
// Why `hotkeys` cannot be used together (a key taken twice); empty when
// every key is a different one.
std::string HotkeysClash(const HotkeySet& hotkeys);
// "F1..F12, LeftShift, RightShift": the keys in a line, the play keys
// shortened where they are one of the runs of function keys.
std::string HotkeysText(const HotkeySet& hotkeys);

// The key with that slot byte, scan code or name (any case); null when
// there is none.
const KeyInfo* KeyOfCode(std::uint8_t code);
const KeyInfo* KeyOfScan(std::int16_t scanCode);
const KeyInfo* KeyNamed(std::string_view name);

// The slot byte of a scan code's key; 0 for every code that is no key.
std::int16_t ScanToVirtualKey(std::int16_t scanCode);

// The keys a recording holds, as scan codes in the order of kKeys.
using RecordedKeys = std::vector<std::int16_t>;
// The 25 of every fresh start: A S D W J K L I B N 1 2 9 0, the arrows,
// Enter and the six editing keys; but for any of them that is a hotkey.
RecordedKeys DefaultRecordedKeys(const HotkeySet& hotkeys = kDefaultHotkeys);
// Every key of a standard 105-key keyboard but the hotkeys.
RecordedKeys AllStandardRecordedKeys(const HotkeySet& hotkeys = kDefaultHotkeys);

// settings.ini's RecordKeys: "default", "all", or key names separated by
// blanks or commas (any case). The keys, or why the text is refused.
struct RecordKeysValue {
  RecordedKeys keys;
  std::string refusal;  // empty when the text was taken
};
// "default" and "all" leave out the hotkeys; a list that names one is
// refused.
RecordKeysValue ParseRecordKeys(std::string_view text,
                                const HotkeySet& hotkeys = kDefaultHotkeys);
// The text ParseRecordKeys reads back as `keys`: "default", "all", or the
// names in the order of kKeys.
std::string RecordKeysText(const RecordedKeys& keys,
                           const HotkeySet& hotkeys = kDefaultHotkeys);

// What the keyboard module refreshes and the recorder walks: the recorded
// keys with the record modifier and the play keys among them, in the order
// of kKeys. For the default keys, the 38 codes the program always watched,
// in their order. (The abort key is looked at on its own, by the player.)
std::vector<std::int16_t> WatchedKeysFor(const RecordedKeys& recorded,
                                         const HotkeySet& hotkeys = kDefaultHotkeys);

}  // namespace brondel
