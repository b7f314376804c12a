#pragma once

#include "platform/user_files.h"

namespace brondel {

// The per-user files on a POSIX system: the folder under
// $XDG_CONFIG_HOME (default ~/.config), plain file descriptors, fsync.
class PosixUserFiles : public UserFiles {
 public:
  std::string ConfigFolder() override;
  void MakeFolder(std::string_view folder) override;
  std::optional<std::string> Read(std::string_view path) override;
  std::unique_ptr<FileWriter> Create(std::string_view path) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view path) override;
  void LogError(std::string_view line) noexcept override;
};

}  // namespace brondel
