#include "backends/x11/posix_file_finder.h"

#include <dirent.h>
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/system_error.h"

namespace brondel {

namespace {

std::string ErrnoText(const std::string& what, int error) {
  return what + ": " + strerror(error) + ".";
}

bool IsOrdinaryFile(const std::string& folder, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  // Some file systems leave the type out; a link counts as what it points to.
  struct stat info {};
  const std::string path = folder + "/" + entry->d_name;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string PosixFileFinder::ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    throw SystemError(ErrnoText("Cannot find this program's file", errno));
  std::string folder(path, static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  folder.resize(slash == 0 ? 1 : slash);
  return folder;
}

std::string PosixFileFinder::FirstMatch(std::string_view folder,
                                        std::string_view pattern) {
  const std::string dirName(folder.empty() ? "." : folder);
  const std::string glob(pattern);
  DIR* dir = opendir(dirName.c_str());
  if (dir == nullptr)
    throw SystemError(ErrnoText("Cannot search \"" + dirName + "\"", errno));
  std::string match;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (fnmatch(glob.c_str(), entry->d_name, FNM_CASEFOLD) == 0 &&
        IsOrdinaryFile(dirName, entry)) {
      match = entry->d_name;
      break;
    }
  }
  const int readError = match.empty() ? errno : 0;
  closedir(dir);
  if (readError != 0)
    throw SystemError(ErrnoText("Cannot search \"" + dirName + "\"", readError));
  return match;
}

std::string PosixFileFinder::JoinPath(std::string_view folder,
                                      std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace brondel
