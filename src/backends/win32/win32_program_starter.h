#pragma once

#include <string>

#include "platform/program_starter.h"

namespace brondel {

// CreateProcessW, each program in the folder that holds its program file.
class Win32ProgramStarter : public ProgramStarter {
 public:
  void Start(std::string_view commandLine, int windowStyle) override;
  void StartFile(std::string_view path, int windowStyle) override;
};

// The folder of the program file that CreateProcess runs for `commandLine`,
// empty when the line names it without a folder or names no file.
std::wstring ProgramFolderOfCommandLine(const std::wstring& commandLine);

}  // namespace brondel
