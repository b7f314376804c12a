#pragma once

#include <string_view>

namespace brondel {

// Window style of a started program: shown at normal size, with the focus.
inline constexpr int kShowNormalFocus = 1;

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `commandLine` (a program path, quoted where it holds blanks, then
  // its arguments, as on Windows) and does not wait for it. Never goes
  // through a shell. Throws SystemError when the program cannot be started.
  virtual void Start(std::string_view commandLine, int windowStyle) = 0;
};

}  // namespace brondel
