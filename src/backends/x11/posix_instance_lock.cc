#include "backends/x11/posix_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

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
  const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // NOTE: if no lock file can be made at all, running is better than
  // refusing to start.
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace brondel
