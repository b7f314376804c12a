#pragma once

#include "platform/window_finder.h"

namespace brondel {

class Win32WindowFinder : public WindowFinder {
 public:
  NativeWindow FindTopLevel(std::string_view title) override;
  void ActivateByTitle(std::string_view title) override;
  void RestoreByTitle(std::string_view title) override;
};

}  // namespace brondel
