#pragma once

#include <string_view>

#include "platform/native_window.h"

namespace brondel {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Opens `url` with the system's default handler, owned by `owner`. Throws
  // SystemError when nothing can open it.
  virtual void Open(NativeWindow owner, std::string_view url) = 0;
};

}  // namespace brondel
