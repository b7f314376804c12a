#pragma once

// The simulated platform's services as contract worlds (each contract's
// header says what a world holds).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/beeper_contract.h"
#include "contract/message_dialog_contract.h"
#include "contract/registry_contract.h"
#include "contract/url_opener_contract.h"
#include "platform/quote_argument.h"
#include "backends/fake/fake_platform.h"

namespace brondel {

struct FakeRegistryWorld {
  static constexpr const char* kName = "Fake";
  static constexpr bool kCanFailClose = true;

  Registry& registry() { return fake.registry; }
  void SetValue(std::string_view keyName, std::string_view valueName,
                RegistryValueType /*type*/, std::string_view bytes) {
    fake.registry.SetValue(kHkeyLocalMachine, std::string(keyName),
                           std::string(valueName), std::string(bytes));
  }
  // As the launcher's fault tests make it fail.
  void FailCloses() { fake.system.alwaysFail.push_back("reg-close"); }

  FakePlatform fake;
};

struct FakeFilesWorld {
  static constexpr const char* kName = "Fake";
  FakeFilesWorld() {
    fake.files.folders[fake.files.programFolder] = {{"Brondel.exe"}};
  }
  FileFinder& finder() { return fake.files; }
  std::string NewFolder(std::string_view name) {
    const std::string path = fake.files.JoinPath("C:\\Contract", name);
    fake.files.folders[path];
    return path;
  }
  void AddFile(std::string_view folder, std::string_view name) {
    fake.files.folders[std::string(folder)].push_back({std::string(name)});
  }
  void AddFolder(std::string_view folder, std::string_view name) {
    fake.files.folders[std::string(folder)].push_back({std::string(name), true});
    fake.files.folders[fake.files.JoinPath(folder, name)];
  }
  std::string ProgramFileName() { return "Brondel.exe"; }

  FakePlatform fake;
};

// The scripted keyboard, with the injector's keys coming back to it as the
// real systems' do.
struct FakeKeyboardWorld {
  static constexpr const char* kName = "Fake";
  static constexpr bool kSeesKeysHeldAtOpen = true;
  static constexpr int kUnseenScanCode = -1;
  FakeKeyboardWorld() { fake.injector.echoTo = &fake.keyboard; }
  KeyboardSource& source() { return fake.keyboard; }
  KeyInjector& injector() { return fake.injector; }
  NativeWindow window() { return fake.view.Handle(); }
  void UserKey(int scanCode, bool down) { KeyAfter(scanCode, down, 0); }
  void UserKeySoon(int scanCode, bool down) { KeyAfter(scanCode, down, 30); }
  void Join() {}
  void UncoverWindow() {
    fake.keyboard.Uncover(static_cast<double>(fake.clock.micros) / 1000);
  }
  void DrawWindow() {}

  void KeyAfter(int scanCode, bool down, double ms) {
    const double at = static_cast<double>(fake.clock.micros) / 1000 + ms;
    if (down) {
      fake.keyboard.Down(scanCode, at);
    } else {
      fake.keyboard.Up(scanCode, at);
    }
  }

  FakePlatform fake;
};

// Windows are titles; the last one restored is the one shown with the focus.
struct FakeWindowsWorld {
  static constexpr const char* kName = "Fake";
  WindowFinder& finder() { return fake.windows; }
  NativeWindow MakeWindow(const std::string& title) {
    const NativeWindow window = 0x100 + fake.windows.byTitle.size();
    fake.windows.byTitle.emplace(title, window);
    titles[window] = title;
    return window;
  }
  void Minimize(NativeWindow window) {
    minimized = window;
    fake.windows.restored.clear();
  }
  bool ShownWithFocus(NativeWindow window) {
    return !fake.windows.restored.empty() &&
           fake.windows.restored.back() == titles[window];
  }

  FakePlatform fake;
  std::map<NativeWindow, std::string> titles;
  NativeWindow minimized = 0;
};

// The simulated clock, moved on a quarter millisecond at a time.
struct FakeTickClockWorld {
  static constexpr const char* kName = "Fake";
  TickClock& clock() { return fake.clock; }
  void LetTimePass() { fake.clock.micros += 250; }
  FakePlatform fake;
};

// The simulated table's Scroll Lock entry is the light; the user's key
// flips it.
struct FakeKeyStateWorld {
  static constexpr const char* kName = "Fake";
  KeyboardStateTable& table() { return fake.keyStates; }
  bool LightOn() { return fake.keyStates.ScrollLockEntryOn(); }
  void UserToggles() { fake.keyStates.table[kVkScrollLock] ^= 1; }
  FakePlatform fake;
};

// Another copy is the lock's flag for it; this copy's hold is the lock's.
struct FakeInstanceLockWorld {
  static constexpr const char* kName = "Fake";
  std::unique_ptr<InstanceLock> NewLock() {
    auto lock = std::make_unique<Lock>(*this);
    return lock;
  }
  void OtherCopyStarts() { otherCopyRuns = true; }
  void OtherCopyIsKilled() { otherCopyRuns = false; }
  bool OtherCopyWouldGetIt() { return !otherCopyRuns && holders == 0; }

  // The simulated lock, counted while it holds.
  class Lock : public InstanceLock {
   public:
    explicit Lock(FakeInstanceLockWorld& world) : world_(world) {}
    ~Lock() override { world_.holders -= held_ ? 1 : 0; }
    bool TryAcquire() override {
      world_.fake.instanceLock.otherCopyRuns =
          world_.otherCopyRuns || world_.holders > 0;
      held_ = world_.fake.instanceLock.TryAcquire();
      world_.holders += held_ ? 1 : 0;
      return held_;
    }

   private:
    FakeInstanceLockWorld& world_;
    bool held_ = false;
  };

  FakePlatform fake;
  bool otherCopyRuns = false;
  int holders = 0;
};

// Names are kept as given: "/w/" + name, the separator plays no part.
struct FakeUserFilesWorld {
  static constexpr const char* kName = "Fake";
  UserFiles& files() { return fake.userFiles; }
  std::string Path(std::string_view name) { return "/w/" + std::string(name); }
  void PutFile(std::string_view name, std::string_view content) {
    fake.userFiles.files[Path(name)] = std::string(content);
  }
  void PutFolder(std::string_view name) { fake.userFiles.others[Path(name)] = PathKind::Folder; }
  std::string OtherPath() {
    fake.userFiles.others["/dev/fifo"] = PathKind::Other;
    return "/dev/fifo";
  }
  bool PutLink(std::string_view name, std::string_view target) {
    fake.userFiles.links[Path(name)] = std::string(target);
    return true;
  }
  std::optional<std::string> Content(std::string_view name) {
    const auto found = fake.userFiles.files.find(Path(name));
    if (found == fake.userFiles.files.end()) return std::nullopt;
    return found->second;
  }

  FakePlatform fake;
};

// The simulated starter only notes what it was asked: the world plays the
// started program, reading back from the last command line (quotes kept
// whole, no backslash in it) what the system would have handed it. Paths
// are "/w/" + folder + "/" + name; a missing program is one the system was
// told fails.
struct FakeProgramStarterWorld {
  static constexpr const char* kName = "Fake";
  ProgramStarter& starter() { return fake.programs; }
  std::string PutProbe(std::string_view folder, std::string_view name) {
    return FolderPath(folder) + "/" + std::string(name);
  }
  std::optional<std::vector<std::string>> Report() {
    const std::size_t lines = fake.programs.started.size();
    const std::size_t files = fake.programs.startedFiles.size();
    if (lines == reportedLines && files == reportedFiles) return std::nullopt;
    std::vector<std::string> words;
    if (files != reportedFiles) {
      words.push_back(fake.programs.startedFiles.back());
    } else {
      std::string word;
      bool quoted = false, any = false;
      for (const char c : fake.programs.started.back()) {
        if (c == '"') {
          quoted = !quoted;
          any = true;
        } else if (c == ' ' && !quoted) {
          if (any) words.push_back(word);
          word.clear();
          any = false;
        } else {
          word += c;
          any = true;
        }
      }
      if (any) words.push_back(word);
    }
    reportedLines = lines;
    reportedFiles = files;
    // The program's folder in place of its path.
    words.front().erase(words.front().rfind('/'));
    return words;
  }
  std::string FolderPath(std::string_view folder) { return "/w/" + std::string(folder); }
  std::string Missing() {
    const std::string path = "/w/missing/vgs.exe";
    const std::string style = " style=" + std::to_string(kShowNormalFocus);
    fake.system.alwaysFail.push_back("start " + QuoteArgument(path) + " x" + style);
    fake.system.alwaysFail.push_back("start-file " + path + style);
    return path;
  }

  FakePlatform fake;
  std::size_t reportedLines = 0;
  std::size_t reportedFiles = 0;
};

// The simulated bell counts its rings.
struct FakeBeeperWorld {
  static constexpr const char* kName = "Fake";
  Beeper& beeper() { return fake.beeper; }
  std::optional<bool> RangTimes(int count) { return fake.beeper.beeps == count; }
  FakePlatform fake;
};

// The simulated boxes note what they were asked and answer as told; the
// world reads a box's text as its lines, broken at "\r\n".
struct FakeMessageDialogWorld {
  static constexpr const char* kName = "Fake";
  MessageDialog& dialogs() { return fake.dialogs; }
  void AnswerNextBox(BoxAnswer answer) {
    fake.dialogs.answer = answer == BoxAnswer::Yes;
    shownBefore = fake.dialogs.shown.size();
    askedBefore = fake.dialogs.questions.size();
  }
  std::optional<std::vector<std::string>> LastBox() {
    std::string title, text;
    if (fake.dialogs.shown.size() > shownBefore) {
      title = fake.dialogs.shown.back().title;
      text = fake.dialogs.shown.back().text;
    } else if (fake.dialogs.questions.size() > askedBefore) {
      title = fake.dialogs.questionTitles.back();
      text = fake.dialogs.questions.back();
    } else {
      return std::nullopt;
    }
    std::vector<std::string> lines{title};
    for (std::size_t at = 0;;) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return lines;
  }
  FakePlatform fake;
  std::size_t shownBefore = 0;
  std::size_t askedBefore = 0;
};

// The simulated opener notes what it was handed; without handlers the
// system fails each call.
struct FakeUrlOpenerWorld {
  static constexpr const char* kName = "Fake";
  UrlOpener& opener() { return fake.urls; }
  std::string Address() { return "https://example.org/a?b=1&c=2#top"; }
  std::string PutFile(std::string_view name) { return "/w/" + std::string(name); }
  std::optional<std::string> Handed() {
    const std::size_t urls = fake.urls.openedUrls.size();
    const std::size_t files = fake.urls.openedFiles.size();
    std::optional<std::string> handed;
    if (files > filesBefore)
      handed = fake.urls.openedFiles.back();
    else if (urls > urlsBefore)
      handed = fake.urls.openedUrls.back();
    urlsBefore = urls;
    filesBefore = files;
    return handed;
  }
  void RemoveHandlers() {
    fake.system.alwaysFail.push_back("open-url " + Address());
    fake.system.alwaysFail.push_back("open-file " + PutFile("macros"));
  }
  FakePlatform fake;
  std::size_t urlsBefore = 0;
  std::size_t filesBefore = 0;
};

}  // namespace brondel
