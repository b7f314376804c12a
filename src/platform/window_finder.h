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
};

}  // namespace brondel
