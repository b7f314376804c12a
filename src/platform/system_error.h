#pragma once

#include <stdexcept>
#include <string>

namespace brondel {

// The one exception a platform service throws when a system call fails. It
// carries the system's own description, which is what the user gets to see
// where a failure is shown at all (the keyboard set-up).
class SystemError : public std::runtime_error {
 public:
  explicit SystemError(const std::string& description)
      : std::runtime_error(description) {}
};

}  // namespace brondel
