#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_user_files.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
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

std::optional<std::string> Win32UserFiles::Read(std::string_view path) {
  const std::string name(path);
  HANDLE file = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    ThrowFileError(name, error);
  }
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
  }
  CloseHandle(file);
  return content;
}

std::unique_ptr<FileWriter> Win32UserFiles::Create(std::string_view path) {
  const std::string name(path);
  HANDLE file = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowFileError(name, GetLastError());
  return std::make_unique<Win32FileWriter>(file, name);
}

void Win32UserFiles::Rename(std::string_view from, std::string_view to) {
  const std::string target(to);
  // NOTE: MOVEFILE_WRITE_THROUGH returns only once the new name is on the
  // disk; within one folder the move replaces the file in one step.
  if (!MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ThrowFileError(target, GetLastError());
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
