#pragma once

#include <cstddef>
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
  // Gives the new file the permission bits and owner of the regular file
  // `model` (the one it is to replace), as far as the system lets: the
  // owner only where this user may give it. Nothing when `model` is no
  // regular file, or the system has no such bits: the new file stays as
  // Create made it. A file whose bits cannot be set is still written.
  virtual void TakeAccessOf(std::string_view /*model*/) {}
};

// What a name stands for, links followed.
enum class PathKind {
  Missing,  // nothing, or a link to nothing
  Regular,  // a plain file: the only kind that is ever read, moved or replaced
  Folder,
  Other,    // a device, a pipe, a socket
};

// The per-user files: the settings folder, bounded reads, the steps of an
// atomic write, and the standard error stream that says what went wrong
// with them. Paths are UTF-8 on Windows and bytes as given on POSIX.
class UserFiles {
 public:
  virtual ~UserFiles() = default;
  // The folder this user's settings and macros live in (it may not exist
  // yet). Throws SystemError when the system names none.
  virtual std::string ConfigFolder() = 0;
  // Makes `folder` and its missing parents, private to the user; an
  // existing folder is left as it is.
  virtual void MakeFolder(std::string_view folder) = 0;
  // Locks `folder` (which exists) for this process until it ends, so that
  // one program at a time writes in it; false when another holds it.
  // Throws SystemError when no lock can be made there.
  virtual bool LockFolder(std::string_view folder) = 0;
  // Throws SystemError when the system cannot tell (no permission to look).
  virtual PathKind Kind(std::string_view path) = 0;
  // The name a write to `path` lands on: `path` with every link in its
  // last part followed (the target need not exist); `path` when it is no
  // link.
  virtual std::string Resolve(std::string_view path) = 0;
  // The file's whole content; nothing when there is no such file. Never
  // waits on a pipe or a device. Throws SystemError when it exists but is
  // not a regular file, holds more than `maxBytes`, or cannot be read.
  virtual std::optional<std::string> Read(std::string_view path, std::size_t maxBytes) = 0;
  // Creates `path`, which must not exist (not even as a link): a new
  // empty file only this user may read. Throws SystemError otherwise.
  virtual std::unique_ptr<FileWriter> Create(std::string_view path) = 0;
  // Gives `from` the name `to` in one step, replacing what was there.
  virtual void Rename(std::string_view from, std::string_view to) = 0;
  // Gives `from` the name `to` when nothing has that name; throws
  // SystemError, and leaves both alone, when something does.
  virtual void RenameNoReplace(std::string_view from, std::string_view to) = 0;
  virtual void Remove(std::string_view path) = 0;
  // One line on standard error, where there is one; never throws.
  virtual void LogError(std::string_view line) noexcept = 0;
};

}  // namespace brondel
