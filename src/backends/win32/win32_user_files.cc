#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_user_files.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/system_error.h"
#include "backends/win32/win32_error.h"

namespace brondel {

namespace {

[[noreturn]] void ThrowFileError(const std::string& path, DWORD code) {
  throw SystemError(path + ": " + Win32ErrorText(code));
}

class Win32FileWriter : public FileWriter {
 public:
  Win32FileWriter(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  ~Win32FileWriter() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  Win32FileWriter(const Win32FileWriter&) = delete;
  Win32FileWriter& operator=(const Win32FileWriter&) = delete;

  void Write(std::string_view data) override {
    while (!data.empty()) {
      const DWORD chunk = data.size() > 0x10000000u ? 0x10000000u
                                                    : static_cast<DWORD>(data.size());
      DWORD written = 0;
      if (!WriteFile(file_, data.data(), chunk, &written, nullptr))
        ThrowFileError(path_, GetLastError());
      data.remove_prefix(written);
    }
  }
  void Flush() override {
    if (!FlushFileBuffers(file_)) ThrowFileError(path_, GetLastError());
  }
  void Close() override {
    if (file_ == INVALID_HANDLE_VALUE) return;
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) ThrowFileError(path_, GetLastError());
  }

 private:
  HANDLE file_;
  std::string path_;
};

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(bytes - 1));
  return utf8;
}

std::string Win32UserFiles::ConfigFolder() {
  PWSTR roaming = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming);
  if (FAILED(result)) {
    if (roaming != nullptr) CoTaskMemFree(roaming);
    throw SystemError("No application data folder: " + HresultText(result));
  }
  std::string folder = Utf8FromWide(roaming);
  CoTaskMemFree(roaming);
  return folder + "\\Brondel";
}

void Win32UserFiles::MakeFolder(std::string_view folder) {
  const std::string path(folder);
  // Every parent in turn; the drive ("C:") and existing folders refuse
  // with ERROR_ALREADY_EXISTS or ERROR_ACCESS_DENIED, which is fine when
  // the last one exists in the end.
  for (std::size_t cut = path.find('\\'); cut != std::string::npos;
       cut = path.find('\\', cut + 1))
    CreateDirectoryW(WideFromUtf8(path.substr(0, cut)).c_str(), nullptr);
  if (!CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr)) {
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) ThrowFileError(path, error);
  }
}

Win32UserFiles::~Win32UserFiles() {
  if (lock_ != nullptr) CloseHandle(static_cast<HANDLE>(lock_));
}

bool Win32UserFiles::LockFolder(std::string_view folder) {
  if (lock_ != nullptr) return true;
  const std::string path = std::string(folder) + "\\brondel.lock";
  // Open without sharing: a second program is refused until this one ends,
  // whichever way it ends.
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return false;
    ThrowFileError(path, error);
  }
  lock_ = file;
  return true;
}

namespace {

// Opens what `name` stands for, without reading it: a folder as well as a
// file (backup semantics), never waiting on a device.
HANDLE OpenToLookAt(const std::wstring& name) {
  return CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

PathKind KindOfHandle(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return PathKind::Other;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return PathKind::Other;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder
                                                                 : PathKind::Regular;
}

}  // namespace

PathKind Win32UserFiles::Kind(std::string_view path) {
  const std::wstring name = WideFromUtf8(path);
  HANDLE file = OpenToLookAt(name);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (IsNotFound(error)) return PathKind::Missing;
    // Held by another program, or closed to us: its folder's entry still
    // says what it is. NOTE: not GetFileAttributesW, which gives the
    // console's names (CON, CONIN$), that open to no look, the attributes
    // of a file; a device has no entry in a folder.
    WIN32_FIND_DATAW entry{};
    HANDLE search = name.find_first_of(L"*?") == std::wstring::npos
                        ? FindFirstFileW(name.c_str(), &entry)
                        : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE) ThrowFileError(std::string(path), error);
    FindClose(search);
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder
                                                                    : PathKind::Regular;
  }
  const PathKind kind = KindOfHandle(file);
  CloseHandle(file);
  return kind;
}

std::string Win32UserFiles::Resolve(std::string_view path) {
  namespace fs = std::filesystem;
  fs::path name(WideFromUtf8(path));
  // As many links as the system itself follows; a link to nothing is
  // followed too, to the file a write would make.
  for (int hops = 0; hops < 63; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(name, error))) return Utf8FromWide(name.c_str());
    const fs::path target = fs::read_symlink(name, error);
    if (error) return Utf8FromWide(name.c_str());
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
  throw SystemError(std::string(path) + ": too many links");
}

namespace {

// What another program holding the file a moment refuses: a virus scanner,
// a backup or a synchronising tool that opened it without sharing, an
// editor reading it. They let go within moments.
bool IsHeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

// How long a file another program holds is waited for.
constexpr ULONGLONG kHeldRetryMs = 1000;

// Calls `attempt` (true when it worked) again while the error it leaves is
// one `held` names, for up to kHeldRetryMs; returns ERROR_SUCCESS, or the
// last error.
template <typename Attempt, typename Held>
DWORD TryWhileHeld(Attempt attempt, Held held) {
  const ULONGLONG start = GetTickCount64();
  DWORD pause = 10;
  for (;;) {
    if (attempt()) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    const ULONGLONG waited = GetTickCount64() - start;
    if (!held(error) || waited >= kHeldRetryMs) return error;
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, kHeldRetryMs - waited)));
    pause = std::min<DWORD>(pause * 2, 100);
  }
}

}  // namespace

std::optional<std::string> Win32UserFiles::Read(std::string_view path, std::size_t maxBytes) {
  const std::string name(path);
  const std::wstring wide = WideFromUtf8(name);
  HANDLE file = INVALID_HANDLE_VALUE;
  // Held a moment by a program that shares it with no one (a scanner, a
  // backup): tried again a short while, as a save's replace is.
  const DWORD opened = TryWhileHeld(
      [&] {
        file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return file != INVALID_HANDLE_VALUE;
      },
      [](DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; });
  if (opened != ERROR_SUCCESS) {
    if (IsNotFound(opened)) return std::nullopt;
    ThrowFileError(name, opened);
  }
  const PathKind kind = KindOfHandle(file);
  if (kind != PathKind::Regular) {
    CloseHandle(file);
    throw SystemError(name + (kind == PathKind::Folder ? ": is a folder"
                                                       : ": not a regular file"));
  }
  LARGE_INTEGER size{};
  const auto tooLarge = [&] {
    CloseHandle(file);
    throw SystemError(name + ": larger than " + std::to_string(maxBytes) + " bytes");
  };
  if (GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) > maxBytes)
    tooLarge();
  std::string content;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      ThrowFileError(name, error);
    }
    if (got == 0) break;
    content.append(buffer, got);
    if (content.size() > maxBytes) tooLarge();
  }
  CloseHandle(file);
  return content;
}

std::unique_ptr<FileWriter> Win32UserFiles::Create(std::string_view path) {
  const std::string name(path);
  // CREATE_NEW: never an existing file, nor through a link at the name.
  HANDLE file = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowFileError(name, GetLastError());
  return std::make_unique<Win32FileWriter>(file, name);
}

void Win32UserFiles::RenameNoReplace(std::string_view from, std::string_view to) {
  const std::string target(to);
  if (!MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(target).c_str(),
                   MOVEFILE_WRITE_THROUGH))
    ThrowFileError(target, GetLastError());
}

void Win32UserFiles::Rename(std::string_view from, std::string_view to) {
  const std::string target(to);
  const std::wstring source = WideFromUtf8(from), destination = WideFromUtf8(target);
  // NOTE: MOVEFILE_WRITE_THROUGH returns only once the new name is on the
  // disk; within one folder the move replaces the file in one step. A file
  // held for longer than the retries, or closed to us for good (read-only),
  // is not waited on.
  const DWORD error = TryWhileHeld(
      [&] {
        return MoveFileExW(source.c_str(), destination.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      },
      &IsHeldByAnother);
  if (error != ERROR_SUCCESS) ThrowFileError(target, error);
}

void Win32UserFiles::Remove(std::string_view path) {
  const std::string name(path);
  if (!DeleteFileW(WideFromUtf8(name).c_str())) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) ThrowFileError(name, error);
  }
}

void Win32UserFiles::LogError(std::string_view line) noexcept {
  // A program with a window has standard error only when it was started
  // with it redirected.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  WriteFile(error, "\r\n", 2, &written, nullptr);
}

}  // namespace brondel
