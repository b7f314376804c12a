#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brondel::testing {

// A program the tests start, with extra environment, a working folder and
// its output sent to a file. Killed when the object goes.
class ChildProcess {
 public:
  struct Options {
    std::map<std::string, std::string> env;  // added to / replacing ours
    std::string workingDir;                  // empty: ours
    std::string stdoutPath;                  // empty: /dev/null
    bool quiet = false;                      // stderr to /dev/null
    std::string stderrPath;                  // else stderr to this file
  };

  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status once it has ended within `timeoutMs`; nothing otherwise.
  std::optional<int> WaitFor(int timeoutMs);
  bool Running();
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a program to its end and answers its exit status (-1: not started).
int RunToEnd(const std::vector<std::string>& argv);

}  // namespace brondel::testing
