// The seams' contracts on Linux: the simulated services beside the real
// ones: the Wine prefix's registry file, the local disk, the instance lock,
// and the keyboard and windows of a private X server.
// gtest first: the X headers define None, Bool and Status as macros.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// The project's headers before X's, whose macros would rename their words.
#include "contract/contracts.h"
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include "app/user_config.h"
#include "backends/x11/posix_file_finder.h"
#include "backends/x11/x11_beeper.h"
#include "backends/x11/posix_instance_lock.h"
#include "backends/x11/posix_program_starter.h"
#include "backends/x11/posix_tick_clock.h"
#include "backends/x11/posix_user_files.h"
#include "backends/x11/wine_registry.h"
#include "backends/x11/x11_key_injector.h"
#include "backends/x11/x11_keyboard_source.h"
#include "backends/x11/x11_keyboard_state_table.h"
#include "backends/x11/x11_session.h"
#include "backends/x11/x11_window_finder.h"
#include "support/window_manager.h"
#include "support/x_client.h"
#include "support/xvfb.h"

namespace brondel {
// Over the Qt window's services: tests/linux/qt_contract_test.cc.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MessageDialogContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UrlOpenerContract);
namespace {

// A Wine prefix of its own whose system.reg is written the way wineserver
// saves it, so that the reader meets the forms it meets in a real prefix.
class WineRegistryWorld {
 public:
  static constexpr const char* kName = "WineRegistry";
  static constexpr bool kCanFailClose = false;

  WineRegistryWorld() {
    char name[] = "/tmp/brondel-prefix-XXXXXX";
    prefix_ = mkdtemp(name);
    registry_.emplace(prefix_ + "/system.reg");
  }
  ~WineRegistryWorld() { std::filesystem::remove_all(prefix_); }
  WineRegistryWorld(const WineRegistryWorld&) = delete;
  WineRegistryWorld& operator=(const WineRegistryWorld&) = delete;

  Registry& registry() { return *registry_; }

  void SetValue(std::string_view keyName, std::string_view valueName,
                RegistryValueType type, std::string_view bytes) {
    // A 32-bit installer on a 64-bit prefix writes to the 32-bit view.
    std::string key(keyName);
    constexpr std::string_view kSoftware = "Software\\";
    if (key.starts_with(kSoftware))
      key.insert(kSoftware.size(), "Wow6432Node\\");
    keys_[key][std::string(valueName)] = ValueLine(valueName, type, bytes);
    Save();
  }
  void FailCloses() {}

 private:
  // As wineserver escapes names and strings: C escapes, else octal (three
  // digits where an octal digit follows) below a space; a backslash and the
  // two `quotes` after a backslash.
  static std::string Escaped(std::string_view text, const char* quotes) {
    constexpr std::string_view kLetters = ".......abtnvfr.............e....";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      EXPECT_LT(c, 128) << "the rows hold plain ASCII only";
      if (c < 32) {
        const bool digitNext =
            i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7';
        char escape[8];
        if (kLetters[c] != '.')
          std::snprintf(escape, sizeof escape, "\\%c", kLetters[c]);
        else
          std::snprintf(escape, sizeof escape, digitNext ? "\\%03o" : "\\%o", c);
        out += escape;
        continue;
      }
      if (c == '\\' || c == quotes[0] || c == quotes[1]) out += '\\';
      out += static_cast<char>(c);
    }
    return out;
  }

  // `"name"=...`: a string that ends in its zero in quotes; other strings
  // (empty, or without the zero) and binary data as hex bytes, strings in
  // UTF-16, 76 columns to a line.
  static std::string ValueLine(std::string_view name, RegistryValueType type,
                               std::string_view bytes) {
    std::string line = "\"" + Escaped(name, "\"\"") + "\"=";
    const bool text = type == RegistryValueType::kText;
    if (text && !bytes.empty() && bytes.back() == '\0')
      return line + "\"" + Escaped(bytes.substr(0, bytes.size() - 1), "\"\"") +
             "\"\n";
    std::string data;
    for (char c : bytes) {
      data += c;
      if (text) data += '\0';
    }
    line += text ? "hex(1):" : "hex:";
    std::size_t column = line.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(data[i]));
      line += hex;
      column += 2;
      if (i + 1 < data.size()) {
        line += ',';
        if (++column > 76) {
          line += "\\\n  ";
          column = 2;
        }
      }
    }
    return line + "\n";
  }

  // NOTE: wineserver leaves out a key that holds only keys; it is there
  // all the same, made on the way to the keys below it.
  void Save() const {
    std::ofstream file(prefix_ + "/system.reg", std::ios::binary | std::ios::trunc);
    file << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
            "#arch=win64\n";
    for (const auto& [key, values] : keys_) {
      file << "\n[" << Escaped(key, "[]") << "] 1700000000\n#time=1da4f2b3c4d5e6f\n";
      for (const auto& [name, line] : values) file << line;
    }
  }

  std::string prefix_;
  std::optional<WineRegistry> registry_;
  std::map<std::string, std::map<std::string, std::string>> keys_;
};

INSTANTIATE_CONTRACTS(Linux, WineRegistryWorld, PosixFileFinder);

// The lock file in a folder of its own; another copy is another process.
class PosixInstanceLockWorld {
 public:
  static constexpr const char* kName = "Posix";

  PosixInstanceLockWorld() {
    char name[] = "/tmp/brondel-lock-XXXXXX";
    folder_ = mkdtemp(name);
  }
  ~PosixInstanceLockWorld() {
    OtherCopyIsKilled();
    std::filesystem::remove_all(folder_);
  }
  PosixInstanceLockWorld(const PosixInstanceLockWorld&) = delete;
  PosixInstanceLockWorld& operator=(const PosixInstanceLockWorld&) = delete;

  std::unique_ptr<InstanceLock> NewLock() {
    return std::make_unique<PosixInstanceLock>(Path());
  }
  void OtherCopyStarts() {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    other_ = fork();
    if (other_ == 0) {
      PosixInstanceLock lock(Path());
      const char got = lock.TryAcquire() ? '1' : '0';
      (void)!write(ready[1], &got, 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char got = 0;
    EXPECT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    EXPECT_EQ(got, '1') << "the other copy did not get the lock";
  }
  void OtherCopyIsKilled() {
    if (other_ <= 0) return;
    kill(other_, SIGKILL);
    waitpid(other_, nullptr, 0);
    other_ = 0;
  }
  bool OtherCopyWouldGetIt() {
    const pid_t copy = fork();
    if (copy == 0) _exit(PosixInstanceLock(Path()).TryAcquire() ? 1 : 0);
    int status = 0;
    waitpid(copy, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

 private:
  std::string Path() const { return folder_ + "/brondel.lock"; }

  std::string folder_;
  pid_t other_ = 0;
};

// The keyboard of a private X server: the user's keys come from another
// client through XTest, as the key driver sends them.
class X11KeyboardWorld {
 public:
  static constexpr const char* kName = "X11";
  static constexpr bool kSeesKeysHeldAtOpen = true;
  static constexpr int kUnseenScanCode = -1;

  X11KeyboardWorld() {
    Display* display = client_.Get();
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64,
                                  64, 0, 0, 0);
    XMapWindow(display, window_);
    XSync(display, False);
  }
  ~X11KeyboardWorld() {
    if (typist_.joinable()) typist_.join();
  }
  X11KeyboardWorld(const X11KeyboardWorld&) = delete;
  X11KeyboardWorld& operator=(const X11KeyboardWorld&) = delete;

  KeyboardSource& source() { return source_; }
  KeyInjector& injector() { return injector_; }
  NativeWindow window() { return static_cast<NativeWindow>(window_); }
  void UncoverWindow() {
    XClearArea(client_.Get(), window_, 0, 0, 0, 0, True);
    XSync(client_.Get(), False);
  }
  void DrawWindow() {}

  void UserKey(int scanCode, bool down) {
    Display* display = client_.Get();
    XTestFakeKeyEvent(display, session_.KeyCodes().KeyCodeOf(
                                   static_cast<std::uint8_t>(scanCode)),
                      down ? True : False, CurrentTime);
    XSync(display, False);
  }
  void UserKeySoon(int scanCode, bool down) {
    typist_ = std::thread([this, scanCode, down] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      UserKey(scanCode, down);
    });
  }
  void Join() { typist_.join(); }

 private:
  testing::XvfbServer server_;
  X11Session session_{server_.Name().c_str()};
  testing::XClient client_{server_.Name()};
  X11KeyboardSource source_{session_};
  X11KeyInjector injector_{session_};
  Window window_ = 0;
  std::thread typist_;
};

// Windows of another client on a private X server with openbox, which
// iconifies and restores them as a desktop does.
class X11WindowsWorld {
 public:
  static constexpr const char* kName = "X11";

  X11WindowsWorld() {
    char name[] = "/tmp/brondel-home-XXXXXX";
    home_ = mkdtemp(name);
    windowManager_ =
        std::make_unique<testing::WindowManager>(server_.Name(), home_ + "/home");
  }
  ~X11WindowsWorld() {
    windowManager_.reset();
    std::filesystem::remove_all(home_);
  }
  X11WindowsWorld(const X11WindowsWorld&) = delete;
  X11WindowsWorld& operator=(const X11WindowsWorld&) = delete;

  WindowFinder& finder() { return finder_; }
  NativeWindow MakeWindow(const std::string& title) {
    Display* display = client_.Get();
    const Window window = XCreateSimpleWindow(
        display, DefaultRootWindow(display), 10, 10, 80, 60, 0, 0, 0);
    XStoreName(display, window, title.c_str());
    XMapRaised(display, window);
    XSync(display, False);
    EXPECT_TRUE(testing::XClient::WaitUntil(
        [&] { return client_.Viewable(window); }, 5000));
    return static_cast<NativeWindow>(window);
  }
  void Minimize(NativeWindow window) {
    Display* display = client_.Get();
    XIconifyWindow(display, static_cast<Window>(window), DefaultScreen(display));
    XSync(display, False);
    EXPECT_TRUE(testing::XClient::WaitUntil(
        [&] { return !client_.Viewable(static_cast<Window>(window)); }, 5000));
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
  }
  bool ShownWithFocus(NativeWindow window) {
    const auto w = static_cast<Window>(window);
    return testing::XClient::WaitUntil(
        [&] { return client_.Viewable(w) && client_.FocusWindow() == w; }, 5000);
  }

 private:
  std::string home_;
  testing::XvfbServer server_;
  std::unique_ptr<testing::WindowManager> windowManager_;
  X11Session session_{server_.Name().c_str()};
  testing::XClient client_{server_.Name()};
  X11WindowFinder finder_{session_};
};

// The monotonic clock the program counts its ticks on.
struct PosixTickClockWorld {
  static constexpr const char* kName = "Posix";
  TickClock& clock() { return clock_; }
  void LetTimePass() {}
  PosixTickClock clock_;
};

// The Scroll Lock indicator of a private X server; the user's toggle is
// another client setting the indicator.
class X11KeyStateWorld {
 public:
  static constexpr const char* kName = "X11";
  KeyboardStateTable& table() { return table_; }
  bool LightOn() { return client_.ScrollLockLightOn(); }
  void UserToggles() { client_.SetScrollLockLight(!client_.ScrollLockLightOn()); }

 private:
  testing::XvfbServer server_;
  X11Session session_{server_.Name().c_str()};
  testing::XClient client_{server_.Name()};
  X11KeyboardStateTable table_{session_};
};

INSTANTIATE_CONTRACT(Linux, TickClockContract, FakeTickClockWorld, PosixTickClockWorld);
INSTANTIATE_CONTRACT(Linux, KeyStateTableContract, FakeKeyStateWorld, X11KeyStateWorld);
INSTANTIATE_CONTRACT(Linux, InstanceLockContract, FakeInstanceLockWorld,
                     PosixInstanceLockWorld);
INSTANTIATE_CONTRACT(Linux, KeyboardContract, FakeKeyboardWorld, X11KeyboardWorld);
INSTANTIATE_CONTRACT(Linux, WindowFinderContract, FakeWindowsWorld, X11WindowsWorld);

// The local disk through the POSIX files, in a temporary folder.
class PosixUserFilesWorld {
 public:
  static constexpr const char* kName = "Posix";
  PosixUserFilesWorld() {
    char name[] = "/tmp/brondel-user-files-XXXXXX";
    root_ = mkdtemp(name);
  }
  ~PosixUserFilesWorld() { std::filesystem::remove_all(root_); }
  PosixUserFilesWorld(const PosixUserFilesWorld&) = delete;
  PosixUserFilesWorld& operator=(const PosixUserFilesWorld&) = delete;

  UserFiles& files() { return files_; }
  std::string Path(std::string_view name) { return root_ + "/" + std::string(name); }
  void PutFile(std::string_view name, std::string_view content) {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  void PutFolder(std::string_view name) { std::filesystem::create_directory(Path(name)); }
  std::string OtherPath() {
    // NOTE: a pipe with no writer: a plain open() would wait for ever.
    const std::string fifo = Path("fifo");
    return mkfifo(fifo.c_str(), 0600) == 0 ? fifo : "";
  }
  bool PutLink(std::string_view name, std::string_view target) {
    std::error_code error;
    std::filesystem::create_symlink(target, Path(name), error);
    return !error;
  }
  std::optional<std::string> Content(std::string_view name) {
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(Path(name))))
      return std::nullopt;
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
  PosixUserFiles files_;
};

INSTANTIATE_CONTRACT(Linux, UserFilesContract, FakeUserFilesWorld,
                     PosixUserFilesWorld);

// Programs on the local disk, in a temporary folder: the probe is a
// script that writes its working folder and its arguments, a line each,
// to a report beside the folders (written whole, then renamed).
class PosixProgramStarterWorld {
 public:
  static constexpr const char* kName = "Posix";
  PosixProgramStarterWorld() {
    char name[] = "/tmp/brondel-programs-XXXXXX";
    root_ = mkdtemp(name);
  }
  ~PosixProgramStarterWorld() { std::filesystem::remove_all(root_); }
  PosixProgramStarterWorld(const PosixProgramStarterWorld&) = delete;
  PosixProgramStarterWorld& operator=(const PosixProgramStarterWorld&) = delete;

  ProgramStarter& starter() { return starter_; }
  std::string PutProbe(std::string_view folder, std::string_view name) {
    std::filesystem::create_directories(FolderPath(folder));
    const std::string path = FolderPath(folder) + "/" + std::string(name);
    std::ofstream(path) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \""
                        << Report_() << ".part\" && mv \"" << Report_() << ".part\" \""
                        << Report_() << "\"\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  std::optional<std::vector<std::string>> Report() {
    if (!testing::XClient::WaitUntil([&] { return std::filesystem::exists(Report_()); }, 5000))
      return std::nullopt;
    std::ifstream in(Report_());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(Report_());
    return lines;
  }
  std::string FolderPath(std::string_view folder) { return root_ + "/" + std::string(folder); }
  std::string Missing() { return root_ + "/missing/vgs"; }

 private:
  std::string Report_() const { return root_ + "/report"; }
  std::string root_;
  PosixProgramStarter starter_{root_ + "/no-prefix"};
};

INSTANTIATE_CONTRACT(Linux, ProgramStarterContract, FakeProgramStarterWorld,
                     PosixProgramStarterWorld);

// A private X server's bell: another client counts the keyboard's bell
// events.
class X11BeeperWorld {
 public:
  static constexpr const char* kName = "X11";
  X11BeeperWorld() {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(listener_.Get(), &opcode, &eventBase_, &error, &major, &minor))
      XkbSelectEvents(listener_.Get(), XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    else
      eventBase_ = -1;
    XSync(listener_.Get(), False);
  }
  Beeper& beeper() { return beeper_; }
  std::optional<bool> RangTimes(int count) {
    if (eventBase_ < 0) return std::nullopt;
    testing::XClient::WaitUntil([&] { return Rings() >= count; }, 2000);
    return Rings() == count;
  }

 private:
  int Rings() {
    Display* display = listener_.Get();
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == eventBase_ &&
          reinterpret_cast<XkbAnyEvent&>(event).xkb_type == XkbBellNotify)
        ++rings_;
    }
    return rings_;
  }
  testing::XvfbServer server_;
  X11Session session_{server_.Name().c_str()};
  testing::XClient listener_{server_.Name()};
  X11Beeper beeper_{session_};
  int eventBase_ = -1;
  int rings_ = 0;
};

INSTANTIATE_CONTRACT(Linux, BeeperContract, FakeBeeperWorld, X11BeeperWorld);

// A save replaces the file with a new one: the new one keeps who may read
// and write the old (its bits, and as root its owner), through a link too.
TEST(PosixUserFilesTest, ASaveKeepsTheModeAndOwnerOfTheFileItReplaces) {
  struct Row {
    const char* note;
    bool existing;
    mode_t mode;     // given to the existing file
    bool link;       // saved through a link to it
    mode_t expected;
  };
  const Row rows[] = {
      {"a new file is private", false, 0, false, 0600},
      {"a file others may read", true, 0644, false, 0644},
      {"through a link, a file its group shares", true, 0660, true, 0660},
      {"through a link, a read-only file the owner made", true, 0444, true, 0444},
  };
  // As root, the file belongs to another user, as a file shared through a
  // link often does.
  const bool root = geteuid() == 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    PosixUserFilesWorld w;
    const std::string target = w.Path("target.txt");
    if (row.existing) {
      w.PutFile("target.txt", "old");
      ASSERT_EQ(chmod(target.c_str(), row.mode), 0);
      if (root) {
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
      }
    }
    std::string path = target;
    if (row.link) {
      ASSERT_TRUE(w.PutLink("link.txt", target));
      path = w.Path("link.txt");
    }
    AtomicWrite(w.files(), path, "new");
    EXPECT_EQ(w.Content("target.txt"), "new");
    struct stat info{};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, row.expected);
    const uid_t owner = root && row.existing ? 65534 : geteuid();
    EXPECT_EQ(info.st_uid, owner);
    if (row.link) {
      EXPECT_FALSE(w.Content("link.txt")) << "the link stays a link";
    }
  }
}

}  // namespace
}  // namespace brondel
