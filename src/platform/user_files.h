#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brondel {

// A file being written. The steps are apart so that a write can be made
// atomic above the seam (AtomicWrite) and each step can fail on its own.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  // Each throws SystemError when the system refuses.
  virtual void Write(std::string_view data) = 0;
  // Until the data is on the disk, not only in the system's cache.
  virtual void Flush() = 0;
  virtual void Close() = 0;
};

// The per-user files: the settings folder, whole-file reads, the steps of
// a write, and the standard error stream that says what went wrong with
// them. Paths are UTF-8.
class UserFiles {
 public:
  virtual ~UserFiles() = default;
  // The folder this user's settings and macros live in (it may not exist
  // yet). Throws SystemError when the system names none.
  virtual std::string ConfigFolder() = 0;
  // Makes `folder` and its missing parents; nothing when it exists.
  virtual void MakeFolder(std::string_view folder) = 0;
  // The file's whole content; nothing when there is no such file. Throws
  // SystemError when it exists but cannot be read.
  virtual std::optional<std::string> Read(std::string_view path) = 0;
  // Creates `path` empty, or empties it.
  virtual std::unique_ptr<FileWriter> Create(std::string_view path) = 0;
  // Gives `from` the name `to` in one step, replacing what was there.
  virtual void Rename(std::string_view from, std::string_view to) = 0;
  virtual void Remove(std::string_view path) = 0;
  // One line on standard error, where there is one; never throws.
  virtual void LogError(std::string_view line) noexcept = 0;
};

}  // namespace brondel
