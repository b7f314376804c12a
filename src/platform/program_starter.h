#pragma once

#include <string_view>

namespace brondel {

// Window style of a started program: shown at normal size, with the focus.
inline constexpr int kShowNormalFocus = 1;

// Every program starts in the folder that holds its program file, where an
// emulator looks for its BIOS, plugins and memory cards (in this program's
// own folder when the command line names a program without a folder).
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `commandLine` (a program path, quoted where it holds blanks, then
  // its arguments, as on Windows) and does not wait for it. Never goes
  // through a shell. Throws SystemError when the program cannot be started.
  virtual void Start(std::string_view commandLine, int windowStyle) = 0;
  // Starts the program file `path` (a full path) with no arguments, from an
  // argument list where the system has one, so that no character of its
  // name can cut it. Throws SystemError when it cannot be started.
  virtual void StartFile(std::string_view path, int windowStyle) = 0;
};

}  // namespace brondel
