#pragma once

#include <string>
#include <vector>

namespace brondel {

// The window's right-click menu as data, so that every toolkit shows the
// same one. Commands are what the window hands back to
// FormBrondel::ContextMenu_Click.
inline constexpr int kMenuKeepMacros = 1;
inline constexpr int kMenuOpenMacros = 2;
inline constexpr int kMenuReloadMacros = 3;
inline constexpr int kMenuClearMacros = 4;
inline constexpr int kMenuMinKeyTimeBase = 1000;  // + the time in ms
// + 10 * the slot (0..11) + the play mode (PlayMode's value)
inline constexpr int kMenuPlayModeBase = 3000;
// + the set of play keys: 0 F1..F12, 1 F13..F24, 2 the keypad
inline constexpr int kMenuHotkeysBase = 4000;

struct MenuEntry {
  enum class Kind { Command, Separator, Submenu };
  Kind kind = Kind::Command;
  int command = 0;
  std::string text;
  bool checkable = false;
  bool checked = false;
  bool enabled = true;
  std::vector<MenuEntry> entries;  // a submenu's
};

}  // namespace brondel
