#pragma once

#include <string>
#include <vector>

#include "platform/program_starter.h"

namespace brondel {

// Starts programs with posix_spawn, never through a shell. A Windows program
// (a file that starts with "MZ", or a path such as "C:\...") runs under Wine.
class PosixProgramStarter : public ProgramStarter {
 public:
  ~PosixProgramStarter() override;
  void Start(std::string_view commandLine, int windowStyle) override;

 private:
  // Programs started and not yet reaped. Nobody waits for them, but an
  // ended one is collected at the next start so it does not linger as a
  // zombie (ignoring SIGCHLD instead would upset Qt's own process calls).
  void ReapEnded();
  std::vector<int> started_;
};

// The argv that Start runs for `commandLine`: the Windows-split words, with
// "wine" in front for a Windows program.
std::vector<std::string> ProgramArguments(std::string_view commandLine);

}  // namespace brondel
