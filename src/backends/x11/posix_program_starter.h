#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/program_starter.h"

namespace brondel {

// Starts programs with posix_spawn, never through a shell. A Windows program
// (a file that starts with "MZ", or a path such as "C:\...") runs under Wine,
// in the prefix given (the one Wine itself uses, by default).
class PosixProgramStarter : public ProgramStarter {
 public:
  PosixProgramStarter();
  explicit PosixProgramStarter(std::string winePrefix)
      : winePrefix_(std::move(winePrefix)) {}
  ~PosixProgramStarter() override;
  void Start(std::string_view commandLine, int windowStyle) override;
  void StartFile(std::string_view path, int windowStyle) override;

 private:
  void Spawn(std::vector<std::string> args);
  // Programs started and not yet reaped. Nobody waits for them, but an
  // ended one is collected at the next start so it does not linger as a
  // zombie (ignoring SIGCHLD instead would upset Qt's own process calls).
  void ReapEnded();
  std::string winePrefix_;
  std::vector<int> started_;
};

// The argv that Start runs for `commandLine`: the Windows-split words, with
// "wine" in front for a Windows program. A program name without quotes may
// hold blanks, as installers write them: the longest part of the line up to
// a blank that names an existing file is the program (never a shorter one,
// so a stray "C:\Program" cannot take the place of "C:\Program Files\...").
// Windows paths are looked up in `winePrefix`, without regard to case as
// Wine does. Throws SystemError, with a text for the user, when no program
// file exists or a Windows program has no wine to run it.
std::vector<std::string> ProgramArguments(std::string_view commandLine,
                                          const std::string& winePrefix);

// The argv that StartFile runs for the program file `path`: the path as it
// is, with "wine" in front for a Windows program. Throws SystemError, with a
// text for the user, when the file does not exist or no wine can run it.
std::vector<std::string> ProgramFileArguments(std::string_view path,
                                              const std::string& winePrefix);

// The folder a program started with `args` (as the two functions above give
// them) runs in: the one that holds its program file, a Windows program's
// as the Unix folder of the prefix; empty (our own folder) for a bare name
// looked up along PATH, and when the file cannot be found.
std::string StartFolder(const std::vector<std::string>& args,
                        const std::string& winePrefix);

// The file that the Windows path `path` ("C:\VGS\vgs.exe") names in the Wine
// prefix `winePrefix`, each name matched without regard to case; empty when
// there is no such file.
std::string WineFilePath(std::string_view path, const std::string& winePrefix);

}  // namespace brondel
