#include "backends/qt/qt_url_opener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>
#include <unistd.h>

#include <cstdlib>

#include "platform/system_error.h"

namespace brondel {

void QtUrlOpener::Open(NativeWindow, std::string_view url) {
  const QString text = QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()));
  if (!QDesktopServices::openUrl(QUrl(text)))
    throw SystemError("No program opens " + std::string(url) + ".");
}

void QtUrlOpener::OpenFile(NativeWindow, std::string_view path) {
  // A path is bytes, UTF-8 or not: the URL carries them percent-encoded, as
  // they are, so that the program that opens it gets the same file.
  QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  if (!bytes.startsWith('/')) {
    char* here = getcwd(nullptr, 0);
    if (here != nullptr) {
      bytes.prepend(QByteArray(here) + '/');
      std::free(here);
    }
  }
  const QUrl url = QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"));
  // NOTE: Qt hands a local file to xdg-open (or the desktop's portal) as
  // one argument, with no shell between.
  if (!url.isValid() || !QDesktopServices::openUrl(url))
    throw SystemError("No program opens " + std::string(path) + ".");
}

}  // namespace brondel
