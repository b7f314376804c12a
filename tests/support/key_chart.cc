#include "support/key_chart.h"

#include <array>

namespace brondel {

namespace {

// The 38 keys watched by default, in the order the program watches them:
// the recordable keys, left Shift, F2 before F1, then the rest.
constexpr ChartKey kWatched[] = {
    {"A", scan::A, 'A', true},
    {"S", scan::S, 'S', true},
    {"D", scan::D, 'D', true},
    {"W", scan::W, 'W', true},
    {"J", scan::J, 'J', true},
    {"K", scan::K, 'K', true},
    {"L", scan::L, 'L', true},
    {"I", scan::I, 'I', true},
    {"B", scan::B, 'B', true},
    {"N", scan::N, 'N', true},
    {"1", scan::One, '1', true},
    {"2", scan::Two, '2', true},
    {"9", scan::Nine, '9', true},
    {"0", scan::Zero, '0', true},
    {"LeftShift", scan::Shift, 0xA0, false},  // VK_LSHIFT
    {"F2", scan::F2, 113, false},
    {"F1", scan::F1, 112, false},
    {"F3", scan::F3, 114, false},
    {"F4", scan::F4, 115, false},
    {"F5", scan::F5, 116, false},
    {"F6", scan::F6, 117, false},
    {"F7", scan::F7, 118, false},
    {"F8", scan::F8, 119, false},
    {"F9", scan::F9, 120, false},
    {"F10", scan::F10, 121, false},
    {"F11", scan::F11, 122, false},
    {"F12", scan::F12, 123, false},
    {"Up", scan::Up, 38, true},
    {"Down", scan::Down, 40, true},
    {"Left", scan::Left, 37, true},
    {"Right", scan::Right, 39, true},
    {"Enter", scan::Enter, 13, true},
    {"Insert", scan::Insert, 45, true},
    {"Home", scan::Home, 36, true},
    {"PageUp", scan::PageUp, 33, true},
    {"PageDown", scan::PageDown, 34, true},
    {"Delete", scan::Delete, 46, true},
    {"End", scan::End, 35, true},
};

// The recordable keys alone, in the same order.
constexpr std::array<ChartKey, 25> Recordable() {
  std::array<ChartKey, 25> keys{};
  std::size_t i = 0;
  for (const ChartKey& key : kWatched)
    if (key.recordable) keys[i++] = key;
  return keys;
}
constexpr std::array<ChartKey, 25> kRecordable = Recordable();

// The other keys, row by row of a 105-key (ISO) keyboard; scan codes in
// hex as the charts give them (0xE0 keys as 0x80 + their make code).
constexpr ChartKey kOthers[] = {
    // Esc row.
    {"Esc", 0x01, 0x1B, false},
    {"PrintScreen", 0x80 + 0x37, 0x2C, false},  // VK_SNAPSHOT
    {"ScrollLock", 0x46, 0x91, false},
    {"Pause", 0x80 + 0x45, 0x13, false},  // the device's code for the E1 key
    // Digits row.
    {"Backquote", 0x29, 0xC0, false},  // VK_OEM_3
    {"3", 0x04, '3', false},
    {"4", 0x05, '4', false},
    {"5", 0x06, '5', false},
    {"6", 0x07, '6', false},
    {"7", 0x08, '7', false},
    {"8", 0x09, '8', false},
    {"Minus", 0x0C, 0xBD, false},  // VK_OEM_MINUS
    {"Equal", 0x0D, 0xBB, false},  // VK_OEM_PLUS
    {"Backspace", 0x0E, 0x08, false},
    // Tab row.
    {"Tab", 0x0F, 0x09, false},
    {"Q", 0x10, 'Q', false},
    {"E", 0x12, 'E', false},
    {"R", 0x13, 'R', false},
    {"T", 0x14, 'T', false},
    {"Y", 0x15, 'Y', false},
    {"U", 0x16, 'U', false},
    {"O", 0x18, 'O', false},
    {"P", 0x19, 'P', false},
    {"LeftBracket", 0x1A, 0xDB, false},   // VK_OEM_4
    {"RightBracket", 0x1B, 0xDD, false},  // VK_OEM_6
    // Caps row.
    {"CapsLock", 0x3A, 0x14, false},
    {"F", 0x21, 'F', false},
    {"G", 0x22, 'G', false},
    {"H", 0x23, 'H', false},
    {"Semicolon", 0x27, 0xBA, false},  // VK_OEM_1
    {"Quote", 0x28, 0xDE, false},      // VK_OEM_7
    {"Backslash", 0x2B, 0xDC, false},  // VK_OEM_5
    // Shift row.
    {"IntlBackslash", 0x56, 0xE2, false},  // VK_OEM_102
    {"Z", scan::Z, 'Z', false},
    {"X", scan::X, 'X', false},
    {"C", 0x2E, 'C', false},
    {"V", 0x2F, 'V', false},
    {"M", 0x32, 'M', false},
    {"Comma", 0x33, 0xBC, false},   // VK_OEM_COMMA
    {"Period", 0x34, 0xBE, false},  // VK_OEM_PERIOD
    {"Slash", 0x35, 0xBF, false},   // VK_OEM_2
    {"RightShift", scan::RightShift, 0xA1, false},
    // Space row.
    {"LeftCtrl", scan::LeftCtrl, 0xA2, false},
    {"LeftWin", scan::LeftWin, 0x5B, false},
    {"LeftAlt", scan::LeftAlt, 0xA4, false},
    {"Space", scan::Space, 0x20, false},
    {"RightAlt", 0x80 + 0x38, 0xA5, false},
    {"RightWin", 0x80 + 0x5C, 0x5C, false},
    {"Menu", 0x80 + 0x5D, 0x5D, false},  // VK_APPS
    {"RightCtrl", scan::RightCtrl, 0xA3, false},
    // The keypad.
    {"NumLock", 0x45, 0x90, false},
    {"NumpadDivide", 0x80 + 0x35, 0x6F, false},
    {"NumpadMultiply", 0x37, 0x6A, false},
    {"NumpadSubtract", 0x4A, 0x6D, false},
    {"NumpadAdd", 0x4E, 0x6B, false},
    {"NumpadEnter", scan::NumpadEnter, 0x0E, false, true, 0x0D},
    {"NumpadDecimal", 0x53, 0x6E, false},
    {"Numpad0", 0x52, 0x60, false},
    {"Numpad1", 0x4F, 0x61, false},
    {"Numpad2", 0x50, 0x62, false},
    {"Numpad3", 0x51, 0x63, false},
    {"Numpad4", 0x4B, 0x64, false},
    {"Numpad5", 0x4C, 0x65, false},
    {"Numpad6", 0x4D, 0x66, false},
    {"Numpad7", scan::Numpad7, 0x67, false},
    {"Numpad8", 0x48, 0x68, false},
    {"Numpad9", 0x49, 0x69, false},
    // Not on a standard keyboard.
    {"F13", scan::F13, 0x7C, false, false},
    {"F14", 0x65, 0x7D, false, false},
    {"F15", 0x66, 0x7E, false, false},
    {"F16", 0x67, 0x7F, false, false},
    {"F17", 0x68, 0x80, false, false},
    {"F18", 0x69, 0x81, false, false},
    {"F19", 0x6A, 0x82, false, false},
    {"F20", 0x6B, 0x83, false, false},
    {"F21", 0x6C, 0x84, false, false},
    {"F22", 0x6D, 0x85, false, false},
    {"F23", 0x6E, 0x86, false, false},
    {"F24", scan::F24, 0x87, false, false},
};

constexpr std::size_t kAll = std::size(kWatched) + std::size(kOthers);

constexpr std::array<ChartKey, kAll> Joined() {
  std::array<ChartKey, kAll> keys{};
  std::size_t i = 0;
  for (const ChartKey& key : kWatched) keys[i++] = key;
  for (const ChartKey& key : kOthers) keys[i++] = key;
  return keys;
}
constexpr std::array<ChartKey, kAll> kKeysOfChart = Joined();

}  // namespace

std::span<const ChartKey> ChartKeys() { return kKeysOfChart; }

std::span<const ChartKey> WatchedChartKeys() { return kWatched; }

std::span<const ChartKey> RecordableChartKeys() { return kRecordable; }

const ChartKey* ChartKeyNamed(std::string_view name) {
  for (const ChartKey& key : kKeysOfChart)
    if (key.name == name) return &key;
  return nullptr;
}

const ChartKey* ChartKeyOf(std::uint8_t virtualKey) {
  for (const ChartKey& key : kKeysOfChart)
    if (key.virtualKey == virtualKey) return &key;
  return nullptr;
}

const ChartKey* ChartKeySent(std::uint8_t virtualKey, int scan) {
  for (const ChartKey& key : kKeysOfChart)
    if (key.scan == scan && (key.sentAs != 0 ? key.sentAs : key.virtualKey) == virtualKey)
      return &key;
  return nullptr;
}

}  // namespace brondel
