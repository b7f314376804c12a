#include "platform/x11/posix_program_starter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <string.h>
#include <unistd.h>

#include <cctype>

#include "platform/system_error.h"
#include "platform/x11/windows_command_line.h"

extern char** environ;

namespace brondel {

namespace {

bool IsWindowsPath(const std::string& path) {
  return path.size() >= 3 &&
         std::isalpha(static_cast<unsigned char>(path[0])) != 0 &&
         path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool StartsWithMz(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[2] = {};
  const ssize_t got = read(fd, magic, sizeof magic);
  close(fd);
  return got == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

std::vector<std::string> ProgramArguments(std::string_view commandLine) {
  std::vector<std::string> args = SplitWindowsCommandLine(commandLine);
  if (args.empty() || args.front().empty())
    throw SystemError("The command line names no program.");
  // NOTE: a bare name is looked for in the current folder first, as Windows
  // does, and then along PATH.
  std::string& program = args.front();
  if (program.find('/') == std::string::npos && !IsWindowsPath(program) &&
      access(program.c_str(), F_OK) == 0)
    program = "./" + program;
  if (IsWindowsPath(program) || StartsWithMz(program))
    args.insert(args.begin(), "wine");
  return args;
}

PosixProgramStarter::~PosixProgramStarter() { ReapEnded(); }

void PosixProgramStarter::ReapEnded() {
  std::erase_if(started_, [](int pid) {
    return waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) != 0;
  });
}

void PosixProgramStarter::Start(std::string_view commandLine, int) {
  ReapEnded();
  // The window style has no X11 counterpart: a new program's window manager
  // shows it normally with the focus, which is the one style asked for.
  std::vector<std::string> args = ProgramArguments(commandLine);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp reports a failed exec (no such file, not executable) as its
  // result, before the child would run anything.
  const int result =
      posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (result != 0)
    throw SystemError("Cannot start \"" + args.front() + "\": " +
                      strerror(result) + ".");
  started_.push_back(static_cast<int>(pid));
}

}  // namespace brondel
