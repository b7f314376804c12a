#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/fake/fake_time.h"
#include "platform/form_view.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace brondel {

// The simulated platform's services: registry, files, windows, dialogs and
// the rest, in memory, each call journaled and able to fail on demand
// through FakeSystem.

class FakeKeyStates : public KeyboardStateTable {
 public:
  explicit FakeKeyStates(FakeSystem& system) : system_(system) {}
  bool Get(VirtualKeyTable& table) override;
  bool Set(const VirtualKeyTable& table) override;
  // The toggle bit of Scroll Lock's entry in the table: the simulated light.
  bool ScrollLockEntryOn() const { return table[kVkScrollLock] & 1; }

  VirtualKeyTable table{};
  int writes = 0;

 private:
  FakeSystem& system_;
};

class FakeBeeper : public Beeper {
 public:
  explicit FakeBeeper(FakeSystem& system) : system_(system) {}
  void Beep() override;
  int beeps = 0;

 private:
  FakeSystem& system_;
};

struct ShownMessage {
  std::string text;
  int style;
  std::string title;
  bool operator==(const ShownMessage&) const = default;
};

class FakeDialogs : public MessageDialog {
 public:
  explicit FakeDialogs(FakeSystem& system) : system_(system) {}
  void Show(std::string_view text, int style, std::string_view title) override;
  bool Confirm(std::string_view text, std::string_view title) override;
  std::vector<ShownMessage> shown;
  std::vector<std::string> questions;
  std::vector<std::string> questionTitles;  // beside `questions`
  bool answer = true;  // what the user answers to Confirm
  // Runs while a box is open, as its modal loop would run timers and
  // events: a test moves time on and ticks there.
  std::function<void()> whileOpen;

 private:
  FakeSystem& system_;
};

class FakeWindows : public WindowFinder {
 public:
  explicit FakeWindows(FakeSystem& system) : system_(system) {}
  NativeWindow FindTopLevel(std::string_view title) override;
  void ActivateByTitle(std::string_view title) override;
  void RestoreByTitle(std::string_view title) override;
  std::map<std::string, NativeWindow, std::less<>> byTitle;
  std::vector<std::string> restored;  // titles, in order

 private:
  FakeSystem& system_;
};

class FakePrograms : public ProgramStarter {
 public:
  explicit FakePrograms(FakeSystem& system) : system_(system) {}
  void Start(std::string_view commandLine, int windowStyle) override;
  void StartFile(std::string_view path, int windowStyle) override;
  std::vector<std::string> started;       // command lines
  std::vector<std::string> startedFiles;  // program files

 private:
  FakeSystem& system_;
};

struct FakeFile {
  std::string name;
  bool directory = false;
};

class FakeFiles : public FileFinder {
 public:
  explicit FakeFiles(FakeSystem& system) : system_(system) {}
  std::string ProgramFolder() override;
  std::string FirstMatch(std::string_view folder,
                         std::string_view pattern) override;
  std::string JoinPath(std::string_view folder, std::string_view name) override;

  std::string programFolder = "C:\\Games\\Brondel";
  // Folder -> its entries in the order the file system lists them.
  std::map<std::string, std::vector<FakeFile>, std::less<>> folders;

 private:
  FakeSystem& system_;
};

class FakeRegistry : public Registry {
 public:
  explicit FakeRegistry(FakeSystem& system) : system_(system) {}
  long Open(std::uint32_t root, std::string_view keyName,
            RegistryKey& key) override;
  long Query(RegistryKey key, std::string_view valueName,
             std::span<char> data, std::uint32_t& size) override;
  long Close(RegistryKey key) override;

  // Sets a value's bytes as stored (a string with its terminating zero).
  void SetValue(std::uint32_t root, const std::string& keyName,
                const std::string& valueName, const std::string& bytes);

  long closeResult = kRegistrySuccess;
  int openKeys = 0;

 private:
  using Values = std::map<std::string, std::string, std::less<>>;
  FakeSystem& system_;
  std::map<std::pair<std::uint32_t, std::string>, Values> keys_;
  std::map<RegistryKey, const Values*> handles_;
  RegistryKey nextHandle_ = 0x100;
};

class FakeUrls : public UrlOpener {
 public:
  explicit FakeUrls(FakeSystem& system) : system_(system) {}
  void Open(NativeWindow owner, std::string_view url) override;
  void OpenFile(NativeWindow owner, std::string_view path) override;
  std::vector<std::string> openedUrls;
  std::vector<std::string> openedFiles;

 private:
  FakeSystem& system_;
};

class FakeInstanceLock : public InstanceLock {
 public:
  explicit FakeInstanceLock(FakeSystem& system) : system_(system) {}
  bool TryAcquire() override;
  bool otherCopyRuns = false;

 private:
  FakeSystem& system_;
};

class FakeFileWriter;

// Files in memory. Every step is a fallible call ("file-create <path>",
// "file-write <path>", "file-flush", "file-close", "file-rename <from>",
// "file-remove", "file-read <path>", "file-mkdir", "file-lock <folder>",
// "file-kind <path>", "file-resolve <path>"); a failing write stores the
// first half of its data first, as a full disk would. Besides plain files
// it holds folders and devices (`others`) and links, as a disk does.
class FakeUserFiles : public UserFiles {
 public:
  explicit FakeUserFiles(FakeSystem& system) : system_(system) {}
  std::string ConfigFolder() override;
  void MakeFolder(std::string_view folder) override;
  bool LockFolder(std::string_view folder) override;
  PathKind Kind(std::string_view path) override;
  std::string Resolve(std::string_view path) override;
  std::optional<std::string> Read(std::string_view path, std::size_t maxBytes) override;
  std::unique_ptr<FileWriter> Create(std::string_view path) override;
  void Rename(std::string_view from, std::string_view to) override;
  void RenameNoReplace(std::string_view from, std::string_view to) override;
  void Remove(std::string_view path) override;
  void LogError(std::string_view line) noexcept override;

  std::string configFolder = "C:\\Users\\player\\AppData\\Roaming\\Brondel";
  bool noConfigFolder = false;
  std::map<std::string, std::string, std::less<>> files;
  // Names that are no plain file: PathKind::Folder or PathKind::Other.
  std::map<std::string, PathKind, std::less<>> others;
  // Link -> what it names (another name, which need not exist).
  std::map<std::string, std::string, std::less<>> links;
  std::vector<std::string> unreadable;  // paths whose Read fails
  std::vector<std::string> errors;      // lines written to standard error
  std::vector<std::string> lockedFolders;  // by this program
  bool otherProgramHoldsLock = false;

 private:
  friend class FakeFileWriter;
  bool Exists(std::string_view name) const;
  std::string Follow(std::string_view path) const;  // Resolve, not journaled
  FakeSystem& system_;
};

// The toolkit window as the logic sees it.
class FakeView : public FormView {
 public:
  explicit FakeView(FakeSystem& system) : system_(system) {}
  NativeWindow Handle() override { return 0xB0D; }
  std::string Caption() override { return caption; }
  void SetTimerEnabled(bool enabled) override;
  std::int16_t SliderValue() override { return slider; }
  void SetSliderValue(std::int16_t value) override { slider = value; }
  void SetControlText(std::string_view controlName,
                      std::string_view text) override;
  void PaintNow() override { ++paints; }
  void AnswerSystem() override;

  int paints = 0;
  // When the window answered the system, in virtual ms (with `clock`):
  // how often, first, last, and the longest time between two answers.
  std::uint64_t answers = 0;
  std::uint64_t firstAnswerMs = 0;
  std::uint64_t lastAnswerMs = 0;
  std::uint64_t longestAnswerGapMs = 0;
  FakeClock* clock = nullptr;
  std::string caption = "Brondel Player [Experimental]";
  bool timerEnabled = true;
  int timerSwitches = 0;
  std::int16_t slider = 300;
  std::map<std::string, std::string, std::less<>> texts;

 private:
  FakeSystem& system_;
};

}  // namespace brondel
