#pragma once

#include <string>

#include "platform/instance_lock.h"

namespace brondel {

// An flock on a file per user ($XDG_RUNTIME_DIR/brondel.lock, else
// /tmp/brondel-<uid>.lock). The kernel drops it when the holder ends, however
// it ends.
class PosixInstanceLock : public InstanceLock {
 public:
  PosixInstanceLock();
  explicit PosixInstanceLock(std::string path) : path_(std::move(path)) {}
  ~PosixInstanceLock() override;
  PosixInstanceLock(const PosixInstanceLock&) = delete;
  PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

  bool TryAcquire() override;
  const std::string& Path() const { return path_; }
  // The lock file was refused (a link, another user's file): said on
  // standard error; the program ends with an error, not as a second copy.
  bool Refused() const { return refused_; }

 private:
  bool Refuse(const char* why);
  std::string path_;
  int fd_ = -1;
  bool refused_ = false;
};

}  // namespace brondel
