#pragma once

#include <string>
#include <vector>

#include "platform/program_starter.h"

namespace brondel {

// Starts programs with posix_spawn, never through a shell. A Windows program
// (a file that starts with "MZ", or a path such as "C:\...") runs under Wine.
class PosixProgramStarter : public ProgramStarter {
 public:
  void Start(std::string_view commandLine, int windowStyle) override;
};

// The argv that Start runs for `commandLine`: the Windows-split words, with
// "wine" in front for a Windows program.
std::vector<std::string> ProgramArguments(std::string_view commandLine);

}  // namespace brondel
