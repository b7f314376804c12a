#include "backends/x11/posix_instance_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace brondel {

PosixInstanceLock::PosixInstanceLock() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0')
    path_ = std::string(runtime) + "/brondel.lock";
  else
    path_ = "/tmp/brondel-" + std::to_string(getuid()) + ".lock";
}

PosixInstanceLock::~PosixInstanceLock() {
  if (fd_ >= 0) close(fd_);
}

bool PosixInstanceLock::TryAcquire() {
  if (fd_ >= 0) return true;
  // O_CLOEXEC: a program we start must not inherit the lock and keep it.
  // O_NOFOLLOW: in a shared folder (/tmp) a link planted at the name is
  // never followed.
  const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == ELOOP) return Refuse("is a symbolic link");
  // NOTE: if no lock file can be made at all, running is better than
  // refusing to start.
  if (fd < 0) return true;
  // Another user's file there would let that user keep this one from
  // starting, silently, at will.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return Refuse("is not a file of this user");
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool PosixInstanceLock::Refuse(const char* why) {
  refused_ = true;
  const std::string line = "brondel: the lock file " + path_ + " " + why +
                           "; Brondel does not start. Remove it, or set XDG_RUNTIME_DIR.\n";
  // Said once on standard error; nothing to do if that fails.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  return false;
}

}  // namespace brondel
