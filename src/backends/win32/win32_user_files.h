#pragma once

#include "platform/user_files.h"

namespace brondel {

// The per-user files on Windows: %APPDATA%\Brondel, wide-character file
// calls (paths are UTF-8 above the seam), FlushFileBuffers, MoveFileEx.
class Win32UserFiles : public UserFiles {
 public:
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

  Win32UserFiles() = default;
  ~Win32UserFiles() override;
  Win32UserFiles(const Win32UserFiles&) = delete;
  Win32UserFiles& operator=(const Win32UserFiles&) = delete;

 private:
  void* lock_ = nullptr;  // the lock file's handle, open without sharing
};

// UTF-8 and the system's wide characters, both ways.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(const wchar_t* text);

}  // namespace brondel
