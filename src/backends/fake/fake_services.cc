#include "backends/fake/fake_services.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "platform/system_error.h"

namespace brondel {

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
  if (whileOpen) {
    // Once: a box inside the loop does not run it again.
    const std::function<void()> loop = std::move(whileOpen);
    whileOpen = nullptr;
    loop();
  }
}

bool FakeDialogs::Confirm(std::string_view text, std::string_view title) {
  system_.Call("confirm " + std::string(text));
  questions.emplace_back(text);
  questionTitles.emplace_back(title);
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
  openedUrls.emplace_back(url);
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

bool FakeUserFiles::LockFolder(std::string_view folder) {
  system_.Call("file-lock " + std::string(folder));
  if (otherProgramHoldsLock) return false;
  lockedFolders.emplace_back(folder);
  return true;
}

bool FakeUserFiles::Exists(std::string_view name) const {
  return files.contains(name) || others.contains(name) || links.contains(name);
}

std::string FakeUserFiles::Resolve(std::string_view path) {
  system_.Call("file-resolve " + std::string(path));
  return Follow(path);
}

std::string FakeUserFiles::Follow(std::string_view path) const {
  std::string name(path);
  for (int hops = 0; hops < 40; ++hops) {
    const auto link = links.find(name);
    if (link == links.end()) return name;
    name = link->second;
  }
  throw SystemError("Too many levels of symbolic links");
}

PathKind FakeUserFiles::Kind(std::string_view path) {
  system_.Call("file-kind " + std::string(path));
  const std::string name = Follow(path);
  if (files.contains(name)) return PathKind::Regular;
  const auto other = others.find(name);
  return other == others.end() ? PathKind::Missing : other->second;
}

std::optional<std::string> FakeUserFiles::Read(std::string_view path, std::size_t maxBytes) {
  system_.Call("file-read " + std::string(path));
  if (std::find(unreadable.begin(), unreadable.end(), path) != unreadable.end())
    throw SystemError("Permission denied");
  const std::string name = Follow(path);
  if (const auto other = others.find(name); other != others.end())
    throw SystemError(std::string(path) + (other->second == PathKind::Folder
                                               ? ": Is a directory"
                                               : ": not a regular file"));
  const auto found = files.find(name);
  if (found == files.end()) return std::nullopt;
  if (found->second.size() > maxBytes)
    throw SystemError(std::string(path) + ": larger than " + std::to_string(maxBytes) +
                      " bytes");
  return found->second;
}

std::unique_ptr<FileWriter> FakeUserFiles::Create(std::string_view path) {
  system_.Call("file-create " + std::string(path));
  if (Exists(path)) throw SystemError(std::string(path) + ": File exists");
  files[std::string(path)].clear();
  return std::make_unique<FakeFileWriter>(*this, std::string(path));
}

void FakeUserFiles::Rename(std::string_view from, std::string_view to) {
  system_.Call("file-rename " + std::string(from) + " " + std::string(to));
  const auto found = files.find(from);
  if (found == files.end()) throw SystemError("No such file");
  if (others.contains(to)) throw SystemError(std::string(to) + ": Is a directory");
  std::string content = std::move(found->second);
  files.erase(found);
  links.erase(std::string(to));  // the link itself is replaced, as rename does
  files[std::string(to)] = std::move(content);
}

void FakeUserFiles::RenameNoReplace(std::string_view from, std::string_view to) {
  system_.Call("file-keep-aside " + std::string(from) + " " + std::string(to));
  if (Exists(to)) throw SystemError(std::string(to) + ": File exists");
  const auto found = files.find(from);
  if (found == files.end()) throw SystemError("No such file");
  std::string content = std::move(found->second);
  files.erase(found);
  files[std::string(to)] = std::move(content);
}

void FakeUserFiles::Remove(std::string_view path) {
  system_.Call("file-remove " + std::string(path));
  files.erase(std::string(path));
  links.erase(std::string(path));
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

void FakeView::AnswerSystem() {
  // Not journaled: every pass of a wait calls it.
  const std::uint64_t now = clock != nullptr ? clock->ElapsedMs() : 0;
  if (answers++ == 0) firstAnswerMs = now;
  else longestAnswerGapMs = std::max(longestAnswerGapMs, now - lastAnswerMs);
  lastAnswerMs = now;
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
