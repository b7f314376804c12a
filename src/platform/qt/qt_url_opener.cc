#include "platform/qt/qt_url_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/system_error.h"

namespace brondel {

void QtUrlOpener::Open(NativeWindow, std::string_view url) {
  const QString text = QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()));
  if (!QDesktopServices::openUrl(QUrl(text)))
    throw SystemError("No program opens " + std::string(url) + ".");
}

}  // namespace brondel
