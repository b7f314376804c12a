#include "backends/qt/qt_url_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/system_error.h"

namespace brondel {

void QtUrlOpener::Open(NativeWindow, std::string_view url) {
  const QString text = QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()));
  if (!QDesktopServices::openUrl(QUrl(text)))
    throw SystemError("No program opens " + std::string(url) + ".");
}

void QtUrlOpener::OpenFile(NativeWindow, std::string_view path) {
  const QString file = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
  // NOTE: Qt hands a local file to xdg-open (or the desktop's portal) as
  // one argument, with no shell between.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
    throw SystemError("No program opens " + std::string(path) + ".");
}

}  // namespace brondel
