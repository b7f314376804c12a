#include "backends/x11/posix_user_files.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/system_error.h"

namespace brondel {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what, int error) {
  throw SystemError(what + ": " + strerror(error));
}

class PosixFileWriter : public FileWriter {
 public:
  PosixFileWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFileWriter() override {
    if (fd_ >= 0) close(fd_);
  }
  PosixFileWriter(const PosixFileWriter&) = delete;
  PosixFileWriter& operator=(const PosixFileWriter&) = delete;

  void Write(std::string_view data) override {
    while (!data.empty()) {
      const ssize_t written = write(fd_, data.data(), data.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(path_, errno);
      }
      data.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  void Flush() override {
    if (fsync(fd_) != 0) ThrowErrno(path_, errno);
  }
  void TakeAccessOf(std::string_view model) override {
    struct stat info{};
    if (fd_ < 0 || stat(std::string(model).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      return;
    // The owner before the bits: a change of owner clears the set-id bits.
    // Only root may give a file away; a user may give it a group of theirs.
    const bool owner = fchown(fd_, info.st_uid, info.st_gid) == 0;
    if (!owner && fchown(fd_, static_cast<uid_t>(-1), info.st_gid) != 0) {
      // NOTE: the group stays ours; the bits below still say who may read.
    }
    // Set-id bits only on a file of the same owner; a file system without
    // modes (FAT) refuses, and the file stays private.
    if (fchmod(fd_, info.st_mode & (owner ? 07777 : 0777)) != 0) {
    }
  }
  void Close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    // NOTE: some network file systems report a failed write only here.
    if (close(fd) != 0 && errno != EINTR) ThrowErrno(path_, errno);
  }

 private:
  int fd_;
  std::string path_;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string PosixUserFiles::ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative value is to be ignored, by the XDG rules.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/brondel";
  const char* home = std::getenv("HOME");
  std::string base = home != nullptr && home[0] == '/' ? home : "";
  if (base.empty()) {
    const passwd* user = getpwuid(getuid());
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/')
      throw SystemError("neither XDG_CONFIG_HOME nor HOME names a folder");
    base = user->pw_dir;
  }
  return base + "/.config/brondel";
}

void PosixUserFiles::MakeFolder(std::string_view folder) {
  const std::string path(folder);
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // Private: the folder holds what the user typed. A folder that exists
    // keeps the mode its owner gave it.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno(part, errno);
    if (slash == std::string::npos) break;
  }
}

PosixUserFiles::~PosixUserFiles() {
  if (lockFd_ >= 0) close(lockFd_);
}

bool PosixUserFiles::LockFolder(std::string_view folder) {
  if (lockFd_ >= 0) return true;
  const std::string path = std::string(folder) + "/brondel.lock";
  // O_CLOEXEC: a program we start must not inherit the lock and keep it.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno(path, errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return false;
    ThrowErrno(path, error);
  }
  lockFd_ = fd;
  return true;
}

PathKind PosixUserFiles::Kind(std::string_view path) {
  struct stat info{};
  if (stat(std::string(path).c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return PathKind::Missing;
    ThrowErrno(std::string(path), errno);
  }
  if (S_ISREG(info.st_mode)) return PathKind::Regular;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

std::string PosixUserFiles::Resolve(std::string_view path) {
  std::string name(path);
  // As many links as the system itself follows.
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
    if (length < 0) return name;  // no link (or nothing): this is the name
    const std::string next(target, static_cast<std::size_t>(length));
    name = next.front() == '/' ? next : FolderOf(name) + "/" + next;
  }
  throw SystemError(std::string(path) + ": " + strerror(ELOOP));
}

std::optional<std::string> PosixUserFiles::Read(std::string_view path, std::size_t maxBytes) {
  const std::string name(path);
  // NOTE: O_NONBLOCK, or opening a pipe with no writer waits for ever; a
  // regular file reads the same with it.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno(name, errno);
  }
  struct stat info{};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    ThrowErrno(name, error);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    if (S_ISDIR(info.st_mode)) ThrowErrno(name, EISDIR);
    throw SystemError(name + ": not a regular file");
  }
  const auto tooLarge = [&] {
    close(fd);
    throw SystemError(name + ": larger than " + std::to_string(maxBytes) + " bytes");
  };
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) tooLarge();
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      ThrowErrno(name, error);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > maxBytes) tooLarge();  // it grew while read
  }
  close(fd);
  return content;
}

std::unique_ptr<FileWriter> PosixUserFiles::Create(std::string_view path) {
  const std::string name(path);
  // Exclusive, and never through a link planted at the name.
  const int fd =
      open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno(name, errno);
  return std::make_unique<PosixFileWriter>(fd, name);
}

void PosixUserFiles::Rename(std::string_view from, std::string_view to) {
  const std::string source(from), target(to);
  if (rename(source.c_str(), target.c_str()) != 0) ThrowErrno(target, errno);
  // NOTE: the new name itself reaches the disk only with its folder; without
  // this a power cut could bring back the old file after a rename that
  // returned.
  const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

void PosixUserFiles::RenameNoReplace(std::string_view from, std::string_view to) {
  const std::string source(from), target(to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return;
  if (errno != EINVAL && errno != ENOSYS) ThrowErrno(target, errno);
  // NOTE: some file systems know no RENAME_NOREPLACE; a hard link fails the
  // same way on an existing name.
  if (link(source.c_str(), target.c_str()) != 0) ThrowErrno(target, errno);
  if (unlink(source.c_str()) != 0) ThrowErrno(source, errno);
}

void PosixUserFiles::Remove(std::string_view path) {
  const std::string name(path);
  if (unlink(name.c_str()) != 0 && errno != ENOENT) ThrowErrno(name, errno);
}

void PosixUserFiles::LogError(std::string_view line) noexcept {
  std::string text(line);
  text += '\n';
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace brondel
