#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_view.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace brondel {

// The simulated platform: every service in memory, deterministic, each able
// to fail on demand. Calls of interest are written to one journal so that a
// test can check their order in one assertion.
class FakeSystem {
 public:
  // One fallible call: counted, journaled, and failed when scheduled.
  // Call() throws SystemError; Ok() returns false instead.
  void Call(std::string_view what);
  bool Ok(std::string_view what);
  // Counted like the others but not journaled, for calls made by thousands.
  bool ShouldFail(std::string_view what);

  std::vector<std::string> journal;
  int calls = 0;
  int failAt = 0;  // fail the failAt-th fallible call (1-based); 0: none
  std::vector<std::string> alwaysFail;  // call names that always fail
  // The last call made to fail, and how many were: tells a test whether a
  // scheduled failure hit, and which call it hit.
  std::string lastFailure;
  int failures = 0;
  bool journaling = true;
};

// Virtual time in microseconds; the tick counter is its milliseconds plus a
// base, cut to 32 bits like the real one.
class FakeClock : public TickClock {
 public:
  std::uint32_t Now() override {
    return static_cast<std::uint32_t>(base + micros / 1000);
  }
  void AdvanceMs(std::uint64_t ms) { micros += ms * 1000; }
  std::uint64_t ElapsedMs() const { return micros / 1000; }

  std::uint32_t base = 0;
  std::uint64_t micros = 0;
};

// A scripted keyboard: key downs and ups at virtual times. Each read moves
// the clock on by `readCostMicros`, so busy loops that poll the keyboard run
// through virtual time deterministically.
//
// A wait skips the reads that a loop polling without pause would have made
// in vain: it moves the clock on by whole read periods until a read would
// see a scripted change, or would fail where the last one did not (or the
// other way round), or the timeout has passed. So a loop that waits reads
// at the very moments a polling one would, and sees what it would have seen.
class FakeKeyboard : public KeyboardSource {
 public:
  FakeKeyboard(FakeSystem& system, FakeClock& clock)
      : system_(system), clock_(clock) {}

  void Open(NativeWindow window) override;
  void Read(ScanCodeState& state) override;
  WaitEnd WaitForChange(std::uint32_t timeoutMs) override;
  void Release() override;

  // Script: part of the window is uncovered at `atMs`; a wait then ends
  // with WindowNeedsPaint.
  void Uncover(double atMs);

  // Script: the key goes down (up) at `atMs` of virtual time from the start.
  void Down(int scanCode, double atMs, std::uint8_t value = 0x80);
  void Up(int scanCode, double atMs);
  // Down at `fromMs`, up at `toMs`.
  void Hold(int scanCode, double fromMs, double toMs);
  // As the real backends answer a resting window: a key is down as of the
  // last read, or a change is due that no read has taken yet.
  bool KeyDownOrPending();

  std::string openError;  // non-empty: Open fails with this text
  std::uint64_t readCostMicros = 1000;
  std::function<bool(std::uint64_t readNumber)> readFails;
  // Reads made, counting those a wait skipped (they are numbered for
  // `readFails` as a polling loop would have made them).
  std::uint64_t reads = 0;
  std::uint64_t skippedReads = 0;
  std::uint64_t waits = 0;
  // A device that cannot sleep: every wait returns at once and the loops
  // poll without pause, as they did before they could wait. The reference
  // the waiting loops are checked against.
  bool polling = false;
  bool open = false;
  NativeWindow boundTo = 0;

 private:
  struct Change {
    std::uint64_t atMicros;
    int scanCode;
    std::uint8_t value;
  };
  void Sort();
  void Apply();
  bool ChangeDue() const;
  bool ReadFails(std::uint64_t number) const;

  FakeSystem& system_;
  FakeClock& clock_;
  std::vector<Change> script_;
  std::vector<std::uint64_t> exposures_;  // micros, in the order they come
  std::size_t nextExposure_ = 0;
  bool lastReadFailed_ = false;
  std::size_t next_ = 0;
  bool sorted_ = true;
  ScanCodeState keys_{};
};

struct InjectedKey {
  std::uint8_t virtualKey;
  std::uint8_t scanCode;
  std::uint32_t flags;
  std::uint64_t atMs;
  bool operator==(const InjectedKey&) const = default;
};

class FakeInjector : public KeyInjector {
 public:
  FakeInjector(FakeSystem& system, FakeClock& clock)
      : system_(system), clock_(clock) {}
  void SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
               std::uint32_t flags) override;
  // Takes `deliveryMicros` of virtual time, as a busy X server would.
  void WaitDelivered() override;

  // Keys whose last event was a press, as the target window sees them.
  std::vector<std::uint8_t> KeysDown() const;

  std::vector<InjectedKey> events;
  std::uint64_t deliveryMicros = 0;
  int deliveredWaits = 0;
  // Virtual time each injection costs, and when each one happened.
  std::uint64_t costMicros = 0;
  std::vector<std::uint64_t> atMicros;

 private:
  FakeSystem& system_;
  FakeClock& clock_;
  std::map<std::uint8_t, bool> down_;
};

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
  bool answer = true;  // what the user answers to Confirm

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
// "file-remove", "file-read <path>", "file-mkdir"); a failing write stores
// the first half of its data first, as a full disk would.
class FakeUserFiles : public UserFiles {
 public:
  explicit FakeUserFiles(FakeSystem& system) : system_(system) {}
  std::string ConfigFolder() override;
  void MakeFolder(std::string_view folder) override;
  std::optional<std::string> Read(std::string_view path) override;
  std::unique_ptr<FileWriter> Create(std::string_view path) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view path) override;
  void LogError(std::string_view line) noexcept override;

  std::string configFolder = "C:\\Users\\player\\AppData\\Roaming\\Brondel";
  bool noConfigFolder = false;
  std::map<std::string, std::string, std::less<>> files;
  std::vector<std::string> unreadable;  // paths whose Read fails
  std::vector<std::string> errors;      // lines written to standard error

 private:
  friend class FakeFileWriter;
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

  int paints = 0;
  std::string caption = "Brondel Player [Experimental]";
  bool timerEnabled = true;
  int timerSwitches = 0;
  std::int16_t slider = 300;
  std::map<std::string, std::string, std::less<>> texts;

 private:
  FakeSystem& system_;
};

// All of the above, wired together.
struct FakePlatform {
  FakeSystem system;
  FakeClock clock;
  FakeKeyboard keyboard{system, clock};
  FakeInjector injector{system, clock};
  FakeKeyStates keyStates{system};
  FakeBeeper beeper{system};
  FakeDialogs dialogs{system};
  FakeWindows windows{system};
  FakePrograms programs{system};
  FakeFiles files{system};
  FakeRegistry registry{system};
  FakeUrls urls{system};
  FakeInstanceLock instanceLock{system};
  FakeUserFiles userFiles{system};
  FakeView view{system};

  Platform AsPlatform() {
    return Platform{keyboard, injector, clock,    keyStates, beeper,
                    dialogs,  windows,  programs, files,     registry,
                    urls,     instanceLock, userFiles};
  }
};

}  // namespace brondel
