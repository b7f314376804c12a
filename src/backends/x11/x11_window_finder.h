#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/window_finder.h"
#include "backends/x11/x11_session.h"

namespace brondel {

// Top-level windows by their exact title: the root's children and, for
// window managers that put each client into a frame, the frames' children.
class X11WindowFinder : public WindowFinder {
 public:
  explicit X11WindowFinder(X11Session& session) : session_(session) {}

  NativeWindow FindTopLevel(std::string_view title) override;
  void ActivateByTitle(std::string_view title) override;
  void RestoreByTitle(std::string_view title) override;

 private:
  Window Search(Display* display, Window parent, std::string_view title,
                int depth);
  bool WindowManagerCanActivate(Display* display);
  // Asks the window manager to activate `window`, or maps and focuses it
  // when none can.
  void Activate(Display* display, Window window, bool mapWithdrawn);

  X11Session& session_;
};

// The title a window shows: _NET_WM_NAME (UTF-8), else WM_NAME. `found`
// tells whether the window has a title at all.
std::string X11WindowTitle(Display* display, Window window, bool& found);

}  // namespace brondel
