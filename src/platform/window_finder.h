#pragma once

#include <string_view>

#include "platform/native_window.h"

namespace brondel {

// Top-level windows of other programs, found by their exact title.
class WindowFinder {
 public:
  virtual ~WindowFinder() = default;
  // The first top-level window titled `title`, or 0.
  virtual NativeWindow FindTopLevel(std::string_view title) = 0;
  // Brings the window titled `title` to the front and gives it the focus,
  // without waiting for this program to have the focus first. Throws
  // SystemError when no such window can be activated.
  virtual void ActivateByTitle(std::string_view title) = 0;
  // Gives the window titled `title` back to the user: out of its icon (or
  // shown again when hidden), in front, with the keyboard focus, and with no
  // key left behind in it or in any menu. Waits up to about 250 ms for the
  // window to get there, as the system does it asynchronously, then returns
  // even if it has not. Throws SystemError when no window bears the title or
  // the request cannot be made.
  //   Windows: activates it and, when it is minimized or maximized, sends
  //   it the window menu's Restore command (WM_SYSCOMMAND SC_RESTORE, then
  //   ShowWindow SW_RESTORE if it is still so); no keys, whatever the
  //   system's language.
  //   X11: asks the window manager (_NET_ACTIVE_WINDOW, which also
  //   de-iconifies), or maps and focuses it itself when none runs; sends no
  //   keys, which a window manager would take for its own shortcuts.
  virtual void RestoreByTitle(std::string_view title) = 0;
};

}  // namespace brondel
