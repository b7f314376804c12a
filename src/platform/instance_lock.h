#pragma once

namespace brondel {

// Tells a second copy of the program that a first one runs. The lock is held
// until the process ends, and the system frees it if the process dies.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // True when no other copy holds the lock; this copy then holds it.
  virtual bool TryAcquire() = 0;
};

}  // namespace brondel
