#pragma once

#include "platform/user_files.h"

namespace brondel {

// The per-user files on a POSIX system: the folder under
// $XDG_CONFIG_HOME (default ~/.config), plain file descriptors, fsync,
// and a lock file in the folder (flock) held while the program runs.
class PosixUserFiles : public UserFiles {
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

  PosixUserFiles() = default;
  ~PosixUserFiles() override;
  PosixUserFiles(const PosixUserFiles&) = delete;
  PosixUserFiles& operator=(const PosixUserFiles&) = delete;

 private:
  int lockFd_ = -1;
};

}  // namespace brondel
