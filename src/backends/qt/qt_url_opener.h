#pragma once

#include "platform/url_opener.h"

namespace brondel {

// The desktop's default handler for web addresses (xdg-open and friends).
class QtUrlOpener : public UrlOpener {
 public:
  void Open(NativeWindow owner, std::string_view url) override;
  void OpenFile(NativeWindow owner, std::string_view path) override;
};

}  // namespace brondel
