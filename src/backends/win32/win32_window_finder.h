#pragma once

#include "platform/key_injector.h"
#include "platform/window_finder.h"

namespace brondel {

class Win32WindowFinder : public WindowFinder {
 public:
  // `injector` sends the restore keys.
  explicit Win32WindowFinder(KeyInjector& injector) : injector_(injector) {}
  NativeWindow FindTopLevel(std::string_view title) override;
  void ActivateByTitle(std::string_view title) override;
  void RestoreByTitle(std::string_view title) override;

 private:
  KeyInjector& injector_;
};

}  // namespace brondel
