#include "backends/x11/x11_key_codes.h"

#include <X11/XKBlib.h>

#include <cstring>
#include <string>

namespace brondel {

namespace {

constexpr int kEvdevOffset = 8;  // X key code = evdev code + 8

// clang-format off
constexpr X11KeyName kKeyNames[] = {
  {1, "ESC", 1},
  {2, "AE01", 2}, {3, "AE02", 3}, {4, "AE03", 4}, {5, "AE04", 5},
  {6, "AE05", 6}, {7, "AE06", 7}, {8, "AE07", 8}, {9, "AE08", 9},
  {10, "AE09", 10}, {11, "AE10", 11}, {12, "AE11", 12}, {13, "AE12", 13},
  {14, "BKSP", 14}, {15, "TAB", 15},
  {16, "AD01", 16}, {17, "AD02", 17}, {18, "AD03", 18}, {19, "AD04", 19},
  {20, "AD05", 20}, {21, "AD06", 21}, {22, "AD07", 22}, {23, "AD08", 23},
  {24, "AD09", 24}, {25, "AD10", 25}, {26, "AD11", 26}, {27, "AD12", 27},
  {28, "RTRN", 28}, {29, "LCTL", 29},
  {30, "AC01", 30}, {31, "AC02", 31}, {32, "AC03", 32}, {33, "AC04", 33},
  {34, "AC05", 34}, {35, "AC06", 35}, {36, "AC07", 36}, {37, "AC08", 37},
  {38, "AC09", 38}, {39, "AC10", 39}, {40, "AC11", 40}, {41, "TLDE", 41},
  {42, "LFSH", 42}, {43, "BKSL", 43},
  {44, "AB01", 44}, {45, "AB02", 45}, {46, "AB03", 46}, {47, "AB04", 47},
  {48, "AB05", 48}, {49, "AB06", 49}, {50, "AB07", 50}, {51, "AB08", 51},
  {52, "AB09", 52}, {53, "AB10", 53},
  {54, "RTSH", 54}, {55, "KPMU", 55}, {56, "LALT", 56}, {57, "SPCE", 57},
  {58, "CAPS", 58},
  {59, "FK01", 59}, {60, "FK02", 60}, {61, "FK03", 61}, {62, "FK04", 62},
  {63, "FK05", 63}, {64, "FK06", 64}, {65, "FK07", 65}, {66, "FK08", 66},
  {67, "FK09", 67}, {68, "FK10", 68},
  {69, "NMLK", 69}, {70, "SCLK", 70},
  {71, "KP7", 71}, {72, "KP8", 72}, {73, "KP9", 73}, {74, "KPSU", 74},
  {75, "KP4", 75}, {76, "KP5", 76}, {77, "KP6", 77}, {78, "KPAD", 78},
  {79, "KP1", 79}, {80, "KP2", 80}, {81, "KP3", 81}, {82, "KP0", 82},
  {83, "KPDL", 83}, {86, "LSGT", 86}, {87, "FK11", 87}, {88, "FK12", 88},
  // F13..F24: the standard keymap gives them XF86 symbols, not F13..F24;
  // their names and key codes (191..202) are what stays put.
  {100, "FK13", 183}, {101, "FK14", 184}, {102, "FK15", 185},
  {103, "FK16", 186}, {104, "FK17", 187}, {105, "FK18", 188},
  {106, "FK19", 189}, {107, "FK20", 190}, {108, "FK21", 191},
  {109, "FK22", 192}, {110, "FK23", 193}, {118, "FK24", 194},
  // The E0 keys: set-1 code + 128, and evdev codes of their own.
  {156, "KPEN", 96}, {157, "RCTL", 97}, {181, "KPDV", 98},
  {183, "PRSC", 99}, {184, "RALT", 100}, {197, "PAUS", 119},
  {199, "HOME", 102}, {200, "UP", 103}, {201, "PGUP", 104},
  {203, "LEFT", 105}, {205, "RGHT", 106}, {207, "END", 107},
  {208, "DOWN", 108}, {209, "PGDN", 109}, {210, "INS", 110},
  {211, "DELE", 111}, {219, "LWIN", 125}, {220, "RWIN", 126},
  {221, "COMP", 127},  // Menu: MENU is only an alias of COMP
};
// clang-format on

}  // namespace

std::span<const X11KeyName> X11KeyNames() { return kKeyNames; }

void X11KeyCodes::Add(std::uint8_t scanCode, int keyCode) {
  if (keyCode <= 0 || keyCode > 255) return;
  if (keyCodes_[scanCode] == 0) keyCodes_[scanCode] = static_cast<KeyCode>(keyCode);
  if (scanCodes_[static_cast<std::size_t>(keyCode)] == 0)
    scanCodes_[static_cast<std::size_t>(keyCode)] = scanCode;
}

void X11KeyCodes::Build(Display* display, bool useXkbNames) {
  keyCodes_.fill(0);
  scanCodes_.fill(0);
  int minKeyCode = 8, maxKeyCode = 255;
  XDisplayKeycodes(display, &minKeyCode, &maxKeyCode);

  if (useXkbNames) {
    XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (keyboard != nullptr &&
        XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success &&
        keyboard->names != nullptr && keyboard->names->keys != nullptr) {
      for (int code = keyboard->min_key_code; code <= keyboard->max_key_code;
           ++code) {
        const char* raw = keyboard->names->keys[code].name;
        const std::string name(raw, strnlen(raw, XkbKeyNameLength));
        for (const X11KeyName& key : kKeyNames)
          if (key.xkbName == name) Add(key.scanCode, code);
      }
    }
    if (keyboard != nullptr) XkbFreeKeyboard(keyboard, 0, True);
  }

  // NOTE: a server without XKB, or a keymap with other names (old "xfree86"
  // key codes), still numbers most keyboards the evdev way.
  for (const X11KeyName& key : kKeyNames) {
    const int code = key.evdevCode + kEvdevOffset;
    if (keyCodes_[key.scanCode] != 0 || code < minKeyCode || code > maxKeyCode)
      continue;
    if (scanCodes_[static_cast<std::size_t>(code)] != 0) continue;
    Add(key.scanCode, code);
  }
}

}  // namespace brondel
