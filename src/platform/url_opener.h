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
  // Opens the file at `path` (UTF-8) with the program the system uses for
  // its kind, without a shell. Throws SystemError when none opens it.
  virtual void OpenFile(NativeWindow owner, std::string_view path) = 0;
};

}  // namespace brondel
