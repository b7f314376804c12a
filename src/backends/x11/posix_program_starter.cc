#include "backends/x11/posix_program_starter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <string.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/system_error.h"
#include "backends/x11/windows_command_line.h"
#include "backends/x11/wine_registry.h"

extern char** environ;

namespace brondel {

namespace {

namespace fs = std::filesystem;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsWindowsPath(std::string_view path) {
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

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// An executable file called `name` in a folder of PATH; empty if none.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    const std::string candidate =
        (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
    if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

// Whether `program`, a name as the command line gives it, is a file that
// can be started.
bool ProgramExists(const std::string& program, const std::string& winePrefix) {
  if (IsWindowsPath(program)) return !WineFilePath(program, winePrefix).empty();
  if (program.find('/') != std::string::npos) return IsFile(program);
  return IsFile(program) || !FindOnPath(program).empty();
}

[[noreturn]] void ThrowCannotStart(std::string_view what,
                                   const std::string& why) {
  throw SystemError("Cannot start \"" + std::string(what) + "\": " + why);
}

}  // namespace

std::string WineFilePath(std::string_view path, const std::string& winePrefix) {
  if (!IsWindowsPath(path)) return {};
  // NOTE: Wine keeps each drive as a link "dosdevices/c:" in the prefix, and
  // finds names without regard to case, as Windows does.
  fs::path found = fs::path(winePrefix) / "dosdevices" /
                   std::string{static_cast<char>(std::tolower(
                                   static_cast<unsigned char>(path[0]))),
                               ':'};
  std::size_t i = 3;
  while (i <= path.size()) {
    const std::size_t end = path.find_first_of("\\/", i);
    const std::string_view name =
        path.substr(i, end == std::string_view::npos ? path.npos : end - i);
    i = end == std::string_view::npos ? path.size() + 1 : end + 1;
    if (name.empty() || name == ".") continue;
    std::error_code error;
    if (fs::exists(found / name, error)) {
      found /= name;
      continue;
    }
    bool matched = false;
    for (fs::directory_iterator entry(found, error), last;
         !error && entry != last; entry.increment(error)) {
      if (SameIgnoringCase(entry->path().filename().string(), name)) {
        found = entry->path();
        matched = true;
        break;
      }
    }
    if (!matched) return {};
  }
  return IsFile(found) ? found.string() : std::string();
}

std::vector<std::string> ProgramArguments(std::string_view commandLine,
                                          const std::string& winePrefix) {
  std::vector<std::string> args;
  if (!commandLine.empty() && commandLine.front() == '"') {
    args = SplitWindowsCommandLine(commandLine);
    if (args.front().empty())
      throw SystemError("The command line names no program.");
    if (!ProgramExists(args.front(), winePrefix))
      ThrowCannotStart(args.front(), "no such file.");
  } else {
    // NOTE: an unquoted name may hold blanks. Windows tries the shortest
    // part first, so a stray C:\Program would win; here the longest part
    // that names a file does.
    std::size_t end = commandLine.size();
    while (end > 0 && IsBlank(commandLine[end - 1])) --end;
    const std::string_view line = commandLine.substr(0, end);
    if (line.empty()) throw SystemError("The command line names no program.");
    for (; end > 0; --end) {
      const bool wordEnds = end == line.size() || IsBlank(line[end]);
      if (!wordEnds || IsBlank(line[end - 1])) continue;
      const std::string program(line.substr(0, end));
      if (!ProgramExists(program, winePrefix)) continue;
      args.push_back(program);
      for (std::string& argument : SplitWindowsArguments(line.substr(end)))
        args.push_back(std::move(argument));
      break;
    }
    if (args.empty())
      ThrowCannotStart(line, IsWindowsPath(line)
                                 ? "no such file in the Wine prefix " +
                                       winePrefix + "."
                                 : "no such file.");
  }
  // NOTE: a bare name is looked for in the current folder first, as Windows
  // does, and then along PATH.
  std::string& program = args.front();
  if (program.find('/') == std::string::npos && !IsWindowsPath(program) &&
      IsFile(program))
    program = "./" + program;
  if (IsWindowsPath(program) || StartsWithMz(program)) {
    if (FindOnPath("wine").empty())
      ThrowCannotStart(program, "wine is not installed.");
    args.insert(args.begin(), "wine");
  }
  return args;
}

std::vector<std::string> ProgramFileArguments(std::string_view path,
                                              const std::string& winePrefix) {
  const std::string program(path);
  if (program.empty()) throw SystemError("The command line names no program.");
  if (!ProgramExists(program, winePrefix))
    ThrowCannotStart(program, "no such file.");
  std::vector<std::string> args{program};
  if (program.find('/') == std::string::npos && !IsWindowsPath(program))
    args.front() = "./" + program;
  if (IsWindowsPath(program) || StartsWithMz(program)) {
    if (FindOnPath("wine").empty())
      ThrowCannotStart(program, "wine is not installed.");
    args.insert(args.begin(), "wine");
  }
  return args;
}

std::string StartFolder(const std::vector<std::string>& args,
                        const std::string& winePrefix) {
  if (args.empty()) return {};
  std::string program = args.front();
  if (program == "wine" && args.size() > 1 &&
      (IsWindowsPath(args[1]) || StartsWithMz(args[1])))
    program = args[1];
  std::string file;
  if (IsWindowsPath(program)) {
    file = WineFilePath(program, winePrefix);
  } else if (program.find('/') != std::string::npos) {
    std::error_code error;
    file = fs::absolute(program, error).string();
  }
  // NOTE: a bare name (found along PATH, or "wine" with a Unix program)
  // starts in our own folder, as on Windows: a PATH folder such as /usr/bin
  // is no program's home.
  if (file.empty()) return {};
  // Through the prefix's drive links to the folder itself.
  std::error_code error;
  const fs::path folder = fs::canonical(fs::path(file).parent_path(), error);
  return error ? std::string() : folder.string();
}

PosixProgramStarter::PosixProgramStarter() : winePrefix_(WinePrefix()) {}

PosixProgramStarter::~PosixProgramStarter() { ReapEnded(); }

void PosixProgramStarter::ReapEnded() {
  std::erase_if(started_, [](int pid) {
    return waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) != 0;
  });
}

// The window style has no X11 counterpart: a new program's window manager
// shows it normally with the focus, which is the one style asked for.
void PosixProgramStarter::Start(std::string_view commandLine, int) {
  Spawn(ProgramArguments(commandLine, winePrefix_));
}

void PosixProgramStarter::StartFile(std::string_view path, int) {
  Spawn(ProgramFileArguments(path, winePrefix_));
}

void PosixProgramStarter::Spawn(std::vector<std::string> args) {
  ReapEnded();
  const std::string folder = StartFolder(args, winePrefix_);
  // The program is looked up from the new folder: one named relative to
  // ours ("./vgs.exe", beside us) must not lose its way.
  const std::size_t program = args.size() > 1 && args.front() == "wine" ? 1 : 0;
  std::string& name = args[program];
  if (!folder.empty() && !IsWindowsPath(name) && name.find('/') != std::string::npos &&
      name.front() != '/') {
    std::error_code error;
    const fs::path absolute = fs::absolute(name, error);
    if (!error) name = absolute.string();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // NOTE: under Wine the Unix folder a program starts in becomes its
  // current folder (C:\... when it lies in the prefix's drive_c).
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp reports a failed exec (no such file, not executable) as its
  // result, before the child would run anything.
  const int result =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) ThrowCannotStart(args.front(), strerror(result) + std::string("."));
  started_.push_back(static_cast<int>(pid));
}

}  // namespace brondel
