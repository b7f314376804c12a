// The contracts of the Qt window's own services, the message boxes and the
// desktop's opener, over the simulated ones and Qt's on a private X server.
// One QApplication for the whole run, made in main before the tests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/qt/qt_message_dialog.h"
#include "backends/qt/qt_url_opener.h"
#include "contract/contracts.h"
#include "support/x_client.h"
#include "support/xvfb.h"

namespace brondel {
// Over the other services: tests/linux/contract_test.cc.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BeeperContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FileFinderContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InstanceLockContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeyboardContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeyStateTableContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProgramStarterContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RegistryContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TickClockContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UserFilesContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowFinderContract);
namespace {

// Qt's boxes, answered from the box's own event loop: once it is the
// active modal window, its title and lines are read and the answer's
// button is clicked.
class QtMessageDialogWorld {
 public:
  static constexpr const char* kName = "Qt";
  MessageDialog& dialogs() { return dialogs_; }
  void AnswerNextBox(BoxAnswer answer) {
    last_.reset();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [this, timer, answer, tries = 0]() mutable {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        if (++tries > 500) timer->deleteLater();
        return;
      }
      std::vector<std::string> lines{box->windowTitle().toStdString()};
      for (const QString& line : box->text().split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
      last_ = lines;
      const QMessageBox::StandardButton which = answer == BoxAnswer::Ok    ? QMessageBox::Ok
                                                : answer == BoxAnswer::Yes ? QMessageBox::Yes
                                                                           : QMessageBox::No;
      if (QAbstractButton* button = box->button(which)) button->click();
      timer->deleteLater();
    });
    timer->start();
  }
  std::optional<std::vector<std::string>> LastBox() { return last_; }

 private:
  QtMessageDialog dialogs_;
  std::optional<std::vector<std::string>> last_;
};

INSTANTIATE_CONTRACT(Linux, MessageDialogContract, FakeMessageDialogWorld, QtMessageDialogWorld);

// The desktop's opener is xdg-open, found along PATH: one of the tests'
// own, first on PATH, writes what it was handed. Qt keeps the opener's
// full path once it has found it, so the folder is the same for every
// world; without handlers the opener is not there.
std::string OpenerFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/brondel-opener-XXXXXX";
    const std::string made = mkdtemp(name);
    setenv("PATH", (made + ":" + std::getenv("PATH")).c_str(), 1);
    return made;
  }();
  return folder;
}

class QtUrlOpenerWorld {
 public:
  static constexpr const char* kName = "Qt";
  QtUrlOpenerWorld() {
    char name[] = "/tmp/brondel-urls-XXXXXX";
    root_ = mkdtemp(name);
    std::ofstream(Opener()) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << root_
                            << "/handed.part\" && mv \"" << root_ << "/handed.part\" \""
                            << root_ << "/handed\"\n";
    chmod(Opener().c_str(), 0755);
  }
  ~QtUrlOpenerWorld() {
    std::filesystem::remove(Opener());
    std::filesystem::remove_all(root_);
  }
  QtUrlOpenerWorld(const QtUrlOpenerWorld&) = delete;
  QtUrlOpenerWorld& operator=(const QtUrlOpenerWorld&) = delete;

  UrlOpener& opener() { return opener_; }
  std::string Address() { return "https://example.org/a?b=1&c=2#top"; }
  std::string PutFile(std::string_view name) {
    const std::string path = root_ + "/" + std::string(name);
    std::ofstream(path) << "brondel-macros 1\n";
    return path;
  }
  std::optional<std::string> Handed() {
    const std::string handed = root_ + "/handed";
    if (!testing::XClient::WaitUntil([&] { return std::filesystem::exists(handed); }, 5000))
      return std::nullopt;
    std::ifstream in(handed, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(handed);
    // A file comes as a file:// address, its path percent-encoded.
    if (text.rfind("file://", 0) != 0) return text;
    std::string path;
    for (std::size_t i = 7; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        path += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        path += text[i];
      }
    }
    return path;
  }
  void RemoveHandlers() { std::filesystem::remove(Opener()); }

 private:
  static std::string Opener() { return OpenerFolder() + "/xdg-open"; }
  std::string root_;
  QtUrlOpener opener_;
};

INSTANTIATE_CONTRACT(Linux, UrlOpenerContract, FakeUrlOpenerWorld, QtUrlOpenerWorld);

}  // namespace
}  // namespace brondel

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The boxes on a private server of their own, whatever the desktop is.
  brondel::testing::XvfbServer server;
  setenv("DISPLAY", server.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_CURRENT_DESKTOP");
  brondel::OpenerFolder();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
