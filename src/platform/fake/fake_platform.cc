#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "platform/system_error.h"

namespace brondel {

bool FakeSystem::ShouldFail(std::string_view what) {
  ++calls;
  const bool fail = (failAt != 0 && calls == failAt) ||
                    std::find(alwaysFail.begin(), alwaysFail.end(), what) !=
                        alwaysFail.end();
  if (fail) {
    lastFailure = what;
    ++failures;
  }
  return fail;
}

void FakeSystem::Call(std::string_view what) {
  if (journaling) journal.emplace_back(what);
  if (ShouldFail(what)) throw SystemError(std::string(what) + " failed");
}

bool FakeSystem::Ok(std::string_view what) {
  if (journaling) journal.emplace_back(what);
  return !ShouldFail(what);
}

// --- keyboard ---

void FakeKeyboard::Open(NativeWindow window) {
  system_.Call("keyboard-open");
  if (!openError.empty()) throw SystemError(openError);
  open = true;
  boundTo = window;
}

void FakeKeyboard::Release() {
  system_.Call("keyboard-release");
  open = false;
}

void FakeKeyboard::Down(int scanCode, double atMs, std::uint8_t value) {
  script_.push_back({static_cast<std::uint64_t>(atMs * 1000), scanCode, value});
  sorted_ = false;
}

void FakeKeyboard::Up(int scanCode, double atMs) {
  Down(scanCode, atMs, 0);
}

void FakeKeyboard::Hold(int scanCode, double fromMs, double toMs) {
  Down(scanCode, fromMs);
  Up(scanCode, toMs);
}

void FakeKeyboard::Uncover(double atMs) {
  const auto at = static_cast<std::uint64_t>(atMs * 1000);
  exposures_.insert(std::upper_bound(exposures_.begin() +
                                         static_cast<std::ptrdiff_t>(nextExposure_),
                                     exposures_.end(), at),
                    at);
}

void FakeKeyboard::Sort() {
  if (sorted_) return;
  // Stable: changes scripted for one moment apply in the order given.
  std::stable_sort(script_.begin() + static_cast<std::ptrdiff_t>(next_),
                   script_.end(), [](const Change& a, const Change& b) {
                     return a.atMicros < b.atMicros;
                   });
  sorted_ = true;
}

bool FakeKeyboard::ChangeDue() const {
  return next_ < script_.size() && script_[next_].atMicros <= clock_.micros;
}

bool FakeKeyboard::ReadFails(std::uint64_t number) const {
  return !open || (readFails && readFails(number));
}

void FakeKeyboard::Apply() {
  Sort();
  while (next_ < script_.size() && script_[next_].atMicros <= clock_.micros) {
    const Change& change = script_[next_++];
    keys_[static_cast<std::size_t>(change.scanCode)] = change.value;
  }
}

bool FakeKeyboard::KeyDownOrPending() {
  for (const std::uint8_t key : keys_)
    if (key != 0) return true;
  Sort();
  return next_ < script_.size() && script_[next_].atMicros <= clock_.micros;
}

void FakeKeyboard::Read(ScanCodeState& state) {
  // Reads are far too many to journal; they are counted instead.
  const std::uint64_t number = ++reads;
  Apply();
  // Decided when the state is taken, before the read's cost: a wait looks
  // at the same moment.
  const bool opened = open;
  const bool fails = opened && readFails && readFails(number);
  clock_.micros += readCostMicros;
  lastReadFailed_ = !opened || fails;
  if (!opened) throw SystemError("keyboard not acquired");
  if (fails) throw SystemError("keyboard read failed");
  state = keys_;
}

WaitEnd FakeKeyboard::WaitForChange(std::uint32_t timeoutMs) {
  ++waits;
  if (polling) return WaitEnd::TimedOut;
  Sort();
  const std::uint32_t deadline = clock_.Now() + timeoutMs;
  // A read costing nothing would poll forever; step by a microsecond then.
  const std::uint64_t step = std::max<std::uint64_t>(readCostMicros, 1);
  for (;;) {
    if (ChangeDue()) return WaitEnd::KeysMayHaveChanged;
    if (nextExposure_ < exposures_.size() &&
        exposures_[nextExposure_] <= clock_.micros) {
      ++nextExposure_;
      return WaitEnd::WindowNeedsPaint;
    }
    if (static_cast<std::int32_t>(clock_.Now() - deadline) >= 0)
      return WaitEnd::TimedOut;
    if (ReadFails(reads + 1) != lastReadFailed_)
      return WaitEnd::KeysMayHaveChanged;
    // This read would tell nothing new: skip it.
    ++reads;
    ++skippedReads;
    clock_.micros += step;
  }
}

// --- injector ---

void FakeInjector::SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
                           std::uint32_t flags) {
  // Not journaled: a playback sends thousands.
  if (system_.ShouldFail("inject")) throw SystemError("injection failed");
  // A test that empties `events` empties the times with them.
  if (atMicros.size() > events.size()) atMicros.resize(events.size());
  events.push_back({virtualKey, scanCode, flags, clock_.ElapsedMs()});
  atMicros.push_back(clock_.micros);
  clock_.micros += costMicros;
  down_[virtualKey] = (flags & kKeyEventKeyUp) == 0;
}

void FakeInjector::WaitDelivered() {
  ++deliveredWaits;
  clock_.micros += deliveryMicros;
}

std::vector<std::uint8_t> FakeInjector::KeysDown() const {
  std::vector<std::uint8_t> keys;
  for (const auto& [key, isDown] : down_)
    if (isDown) keys.push_back(key);
  return keys;
}

// --- small services ---

bool FakeKeyStates::Get(VirtualKeyTable& out) {
  if (!system_.Ok("keystate-get")) return false;
  out = table;
  return true;
}

bool FakeKeyStates::Set(const VirtualKeyTable& in) {
  if (!system_.Ok(std::string("keystate-set scroll=") +
                  std::to_string(in[kVkScrollLock]))) {
    return false;
  }
  table = in;
  ++writes;
  return true;
}

void FakeBeeper::Beep() {
  system_.Call("beep");
  ++beeps;
}

void FakeDialogs::Show(std::string_view text, int style,
                       std::string_view title) {
  system_.Call("dialog " + std::string(text));
  shown.push_back({std::string(text), style, std::string(title)});
}

bool FakeDialogs::Confirm(std::string_view text, std::string_view /*title*/) {
  system_.Call("confirm " + std::string(text));
  questions.emplace_back(text);
  return answer;
}

NativeWindow FakeWindows::FindTopLevel(std::string_view title) {
  system_.Call("find-window");
  const auto it = byTitle.find(title);
  return it == byTitle.end() ? 0 : it->second;
}

void FakeWindows::ActivateByTitle(std::string_view title) {
  system_.Call("activate " + std::string(title));
  if (!byTitle.contains(title)) throw SystemError("no such window");
}

void FakeWindows::RestoreByTitle(std::string_view title) {
  system_.Call("restore " + std::string(title));
  if (!byTitle.contains(title)) throw SystemError("no such window");
  restored.emplace_back(title);
}

void FakePrograms::Start(std::string_view commandLine, int windowStyle) {
  system_.Call("start " + std::string(commandLine) + " style=" +
               std::to_string(windowStyle));
  started.emplace_back(commandLine);
}

void FakePrograms::StartFile(std::string_view path, int windowStyle) {
  system_.Call("start-file " + std::string(path) + " style=" +
               std::to_string(windowStyle));
  startedFiles.emplace_back(path);
}

std::string FakeFiles::ProgramFolder() {
  system_.Call("program-folder");
  return programFolder;
}

namespace {

// Wildcard match, case-insensitive as on Windows.
bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip)
      if (Matches(pattern.substr(1), name.substr(skip))) return true;
    return false;
  }
  if (name.empty()) return false;
  const bool same = pattern[0] == '?' ||
                    std::tolower(static_cast<unsigned char>(pattern[0])) ==
                        std::tolower(static_cast<unsigned char>(name[0]));
  return same && Matches(pattern.substr(1), name.substr(1));
}

}  // namespace

std::string FakeFiles::FirstMatch(std::string_view folder,
                                  std::string_view pattern) {
  system_.Call("first-match " + std::string(pattern));
  const auto it = folders.find(folder);
  if (it == folders.end()) throw SystemError("folder not found");
  for (const FakeFile& file : it->second)
    if (!file.directory && Matches(pattern, file.name)) return file.name;
  return {};
}

std::string FakeFiles::JoinPath(std::string_view folder, std::string_view name) {
  return std::string(folder) + "\\" + std::string(name);
}

namespace {

// Registry names compare without regard to case, so they are kept lower.
std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

void FakeRegistry::SetValue(std::uint32_t root, const std::string& keyName,
                            const std::string& valueName,
                            const std::string& bytes) {
  keys_[{root, Lower(keyName)}][Lower(valueName)] = bytes;
}

long FakeRegistry::Open(std::uint32_t root, std::string_view keyName,
                        RegistryKey& key) {
  if (!system_.Ok("reg-open")) return kRegistryInvalidHandle;
  static const Values kNoValues;
  const Values* values = nullptr;
  const std::string name = Lower(keyName);
  if (const auto it = keys_.find({root, name}); it != keys_.end()) {
    values = &it->second;
  } else if (const auto below = keys_.lower_bound({root, name + "\\"});
             below != keys_.end() && below->first.first == root &&
             below->first.second.starts_with(name + "\\")) {
    values = &kNoValues;  // made on the way to a key below it
  } else {
    return kRegistryFileNotFound;
  }
  key = nextHandle_++;
  handles_[key] = values;
  ++openKeys;
  return kRegistrySuccess;
}

long FakeRegistry::Query(RegistryKey key, std::string_view valueName,
                         std::span<char> data, std::uint32_t& size) {
  if (!system_.Ok("reg-query")) return kRegistryInvalidHandle;
  const auto handle = handles_.find(key);
  if (handle == handles_.end()) return kRegistryInvalidHandle;
  const auto value = handle->second->find(Lower(valueName));
  if (value == handle->second->end()) return kRegistryFileNotFound;
  const std::string& bytes = value->second;
  const auto needed = static_cast<std::uint32_t>(bytes.size());
  if (needed > size || needed > data.size()) {
    size = needed;
    return kRegistryMoreData;
  }
  std::copy(bytes.begin(), bytes.end(), data.begin());
  size = needed;
  return kRegistrySuccess;
}

long FakeRegistry::Close(RegistryKey key) {
  if (!system_.Ok("reg-close")) return kRegistryInvalidHandle;
  if (handles_.erase(key) == 0) return kRegistryInvalidHandle;
  --openKeys;
  return closeResult;
}

void FakeUrls::Open(NativeWindow /*owner*/, std::string_view url) {
  system_.Call("open-url " + std::string(url));
}

void FakeUrls::OpenFile(NativeWindow /*owner*/, std::string_view path) {
  system_.Call("open-file " + std::string(path));
  openedFiles.emplace_back(path);
}

// --- user files ---

class FakeFileWriter : public FileWriter {
 public:
  FakeFileWriter(FakeUserFiles& files, std::string path)
      : files_(files), path_(std::move(path)) {}
  void Write(std::string_view data) override {
    if (closed_) throw SystemError("write after close");
    std::string& content = files_.files[path_];
    if (files_.system_.ShouldFail("file-write")) {
      content += data.substr(0, data.size() / 2);
      if (files_.system_.journaling)
        files_.system_.journal.push_back("file-write " + path_ + " (failed halfway)");
      throw SystemError("No space left on device");
    }
    if (files_.system_.journaling) files_.system_.journal.push_back("file-write " + path_);
    content += data;
  }
  void Flush() override { files_.system_.Call("file-flush"); }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    files_.system_.Call("file-close");
  }

 private:
  FakeUserFiles& files_;
  std::string path_;
  bool closed_ = false;
};

std::string FakeUserFiles::ConfigFolder() {
  system_.Call("config-folder");
  if (noConfigFolder) throw SystemError("HOME is not set");
  return configFolder;
}

void FakeUserFiles::MakeFolder(std::string_view folder) {
  system_.Call("file-mkdir " + std::string(folder));
}

std::optional<std::string> FakeUserFiles::Read(std::string_view path) {
  system_.Call("file-read " + std::string(path));
  if (std::find(unreadable.begin(), unreadable.end(), path) != unreadable.end())
    throw SystemError("Permission denied");
  const auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

std::unique_ptr<FileWriter> FakeUserFiles::Create(std::string_view path) {
  system_.Call("file-create " + std::string(path));
  files[std::string(path)].clear();
  return std::make_unique<FakeFileWriter>(*this, std::string(path));
}

void FakeUserFiles::Rename(std::string_view from, std::string_view to) {
  system_.Call("file-rename " + std::string(from) + " " + std::string(to));
  const auto found = files.find(from);
  if (found == files.end()) throw SystemError("No such file");
  std::string content = std::move(found->second);
  files.erase(found);
  files[std::string(to)] = std::move(content);
}

void FakeUserFiles::Remove(std::string_view path) {
  system_.Call("file-remove " + std::string(path));
  const auto found = files.find(path);
  if (found != files.end()) files.erase(found);
}

void FakeUserFiles::LogError(std::string_view line) noexcept {
  try {
    errors.emplace_back(line);
  } catch (...) {
  }
}

bool FakeInstanceLock::TryAcquire() {
  system_.Call("instance-lock");
  return !otherCopyRuns;
}

void FakeView::SetTimerEnabled(bool enabled) {
  system_.Call(enabled ? "timer-on" : "timer-off");
  timerEnabled = enabled;
  ++timerSwitches;
}

void FakeView::SetControlText(std::string_view controlName,
                              std::string_view text) {
  system_.Call("text " + std::string(controlName));
  texts[std::string(controlName)] = std::string(text);
}

}  // namespace brondel
