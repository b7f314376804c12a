#include "backends/evdev/evdev_key_codes.h"

#include <linux/input-event-codes.h>

#include <array>
#include <iterator>

namespace brondel {

namespace {

// The kernel's codes are the set-1 make codes for most of the main block;
// the E0 keys, F11 and up and the keypad's extras are numbered apart.
// Keypad Enter's virtual key is the slot byte 14 the program gives it.
// clang-format off
constexpr LinuxKeyRow kRows[] = {
    {'A', 30, KEY_A}, {'S', 31, KEY_S}, {'D', 32, KEY_D}, {'W', 17, KEY_W},
    {'J', 36, KEY_J}, {'K', 37, KEY_K}, {'L', 38, KEY_L}, {'I', 23, KEY_I},
    {'B', 48, KEY_B}, {'N', 49, KEY_N},
    {'1', 2, KEY_1}, {'2', 3, KEY_2}, {'9', 10, KEY_9}, {'0', 11, KEY_0},
    {160, 42, KEY_LEFTSHIFT},
    {112, 59, KEY_F1}, {113, 60, KEY_F2}, {114, 61, KEY_F3}, {115, 62, KEY_F4},
    {116, 63, KEY_F5}, {117, 64, KEY_F6}, {118, 65, KEY_F7}, {119, 66, KEY_F8},
    {120, 67, KEY_F9}, {121, 68, KEY_F10}, {122, 87, KEY_F11}, {123, 88, KEY_F12},
    {38, 200, KEY_UP}, {40, 208, KEY_DOWN}, {37, 203, KEY_LEFT},
    {39, 205, KEY_RIGHT}, {13, 28, KEY_ENTER}, {45, 210, KEY_INSERT},
    {36, 199, KEY_HOME}, {33, 201, KEY_PAGEUP}, {34, 209, KEY_PAGEDOWN},
    {46, 211, KEY_DELETE}, {35, 207, KEY_END},
    {27, 1, KEY_ESC}, {192, 41, KEY_GRAVE},
    {'3', 4, KEY_3}, {'4', 5, KEY_4}, {'5', 6, KEY_5}, {'6', 7, KEY_6},
    {'7', 8, KEY_7}, {'8', 9, KEY_8},
    {189, 12, KEY_MINUS}, {187, 13, KEY_EQUAL}, {8, 14, KEY_BACKSPACE},
    {9, 15, KEY_TAB},
    {'Q', 16, KEY_Q}, {'E', 18, KEY_E}, {'R', 19, KEY_R}, {'T', 20, KEY_T},
    {'Y', 21, KEY_Y}, {'U', 22, KEY_U}, {'O', 24, KEY_O}, {'P', 25, KEY_P},
    {219, 26, KEY_LEFTBRACE}, {221, 27, KEY_RIGHTBRACE},
    {220, 43, KEY_BACKSLASH}, {20, 58, KEY_CAPSLOCK},
    {'F', 33, KEY_F}, {'G', 34, KEY_G}, {'H', 35, KEY_H},
    {186, 39, KEY_SEMICOLON}, {222, 40, KEY_APOSTROPHE}, {226, 86, KEY_102ND},
    {'Z', 44, KEY_Z}, {'X', 45, KEY_X}, {'C', 46, KEY_C}, {'V', 47, KEY_V},
    {'M', 50, KEY_M},
    {188, 51, KEY_COMMA}, {190, 52, KEY_DOT}, {191, 53, KEY_SLASH},
    {161, 54, KEY_RIGHTSHIFT},
    {162, 29, KEY_LEFTCTRL}, {91, 219, KEY_LEFTMETA}, {164, 56, KEY_LEFTALT},
    {32, 57, KEY_SPACE}, {165, 184, KEY_RIGHTALT}, {92, 220, KEY_RIGHTMETA},
    {93, 221, KEY_COMPOSE}, {163, 157, KEY_RIGHTCTRL},
    {44, 183, KEY_SYSRQ}, {145, 70, KEY_SCROLLLOCK}, {19, 197, KEY_PAUSE},
    {144, 69, KEY_NUMLOCK}, {111, 181, KEY_KPSLASH}, {106, 55, KEY_KPASTERISK},
    {109, 74, KEY_KPMINUS},
    {103, 71, KEY_KP7}, {104, 72, KEY_KP8}, {105, 73, KEY_KP9},
    {107, 78, KEY_KPPLUS},
    {100, 75, KEY_KP4}, {101, 76, KEY_KP5}, {102, 77, KEY_KP6},
    {97, 79, KEY_KP1}, {98, 80, KEY_KP2}, {99, 81, KEY_KP3},
    {14, 156, KEY_KPENTER}, {96, 82, KEY_KP0}, {110, 83, KEY_KPDOT},
    {124, 100, KEY_F13}, {125, 101, KEY_F14}, {126, 102, KEY_F15},
    {127, 103, KEY_F16}, {128, 104, KEY_F17}, {129, 105, KEY_F18},
    {130, 106, KEY_F19}, {131, 107, KEY_F20}, {132, 108, KEY_F21},
    {133, 109, KEY_F22}, {134, 110, KEY_F23}, {135, 118, KEY_F24},
    // Sent only, by a virtual key without a side.
    {16, 0, KEY_LEFTSHIFT}, {17, 0, KEY_LEFTCTRL}, {18, 0, KEY_LEFTALT},
};
// clang-format on

constexpr std::uint8_t kVkReturn = 13;

// Looked up in tables built once: a recording reads every event, a
// playback sends twenty per key.
struct Tables {
  std::array<std::uint16_t, 256> byVirtualKey{};
  std::array<std::uint16_t, 256> byScanCode{};
  std::array<std::uint8_t, KEY_CNT> scanByLinuxKey{};
};

constexpr Tables MakeTables() {
  Tables tables;
  for (const LinuxKeyRow& row : kRows) {
    if (tables.byVirtualKey[row.virtualKey] == 0)
      tables.byVirtualKey[row.virtualKey] = row.linuxKey;
    if (row.scanCode == 0) continue;
    tables.byScanCode[row.scanCode] = row.linuxKey;
    tables.scanByLinuxKey[row.linuxKey] = row.scanCode;
  }
  return tables;
}
constexpr Tables kTables = MakeTables();

// A key read is a key sent: each scan code and each kernel code once.
constexpr bool EachKeyOnce() {
  for (const LinuxKeyRow& row : kRows) {
    if (row.scanCode == 0) continue;
    if (kTables.byScanCode[row.scanCode] != row.linuxKey ||
        kTables.scanByLinuxKey[row.linuxKey] != row.scanCode ||
        kTables.byVirtualKey[row.virtualKey] != row.linuxKey)
      return false;
  }
  return true;
}
static_assert(EachKeyOnce());

}  // namespace

std::span<const LinuxKeyRow> LinuxKeyRows() { return kRows; }

std::uint16_t LinuxKeyOfVirtualKey(std::uint8_t virtualKey) {
  return kTables.byVirtualKey[virtualKey];
}

std::uint16_t LinuxKeyOfScanCode(int scanCode) {
  return scanCode > 0 && scanCode < 256 ? kTables.byScanCode[static_cast<std::size_t>(scanCode)]
                                        : 0;
}

std::uint8_t ScanCodeOfLinuxKey(std::uint16_t linuxKey) {
  return linuxKey < KEY_CNT ? kTables.scanByLinuxKey[linuxKey] : 0;
}

std::uint16_t LinuxKeyOfEvent(std::uint8_t virtualKey, std::uint8_t scanCode,
                              bool extended) {
  if (scanCode != 0) return LinuxKeyOfScanCode(scanCode + (extended ? 128 : 0));
  if (virtualKey == kVkReturn && extended) return KEY_KPENTER;
  return LinuxKeyOfVirtualKey(virtualKey);
}

}  // namespace brondel
