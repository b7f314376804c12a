#include "backends/qt/qt_message_dialog.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/system_error.h"

namespace brondel {

namespace {

QMessageBox::Icon IconOf(int style) {
  switch (style & 0xF0) {
    case kMessageExclamation: return QMessageBox::Warning;
    case kMessageInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

void QtMessageDialog::Show(std::string_view text, int style,
                           std::string_view title) {
  if (QApplication::instance() == nullptr)
    throw SystemError("No window system to show a message box on.");
  QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The logic breaks lines the Windows way.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(IconOf(style),
                  QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                  body, QMessageBox::Ok, QApplication::activeWindow());
  box.setObjectName(QStringLiteral("messageBox"));
  box.exec();
}

bool QtMessageDialog::Confirm(std::string_view text, std::string_view title) {
  if (QApplication::instance() == nullptr)
    throw SystemError("No window system to show a message box on.");
  QMessageBox box(QMessageBox::Question,
                  QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  box.setObjectName(QStringLiteral("questionBox"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace brondel
