#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "child_process.h"

namespace brondel::testing {

// Which desktop a test's private X server runs: none at all (every client
// maps and focuses its own windows), or a real window manager that frames,
// iconifies and activates them.
enum class Desktop { Bare, Openbox };

const char* DesktopName(Desktop desktop);
inline void PrintTo(Desktop desktop, std::ostream* out) { *out << DesktopName(desktop); }

// openbox on `displayName` with its packaged default configuration (a HOME
// of its own, so no user's rc.xml is read). Ready once it has claimed the
// screen; ended when the object goes.
class WindowManager {
 public:
  WindowManager(const std::string& displayName, const std::string& homeDir);

 private:
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace brondel::testing
