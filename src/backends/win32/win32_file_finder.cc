#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_file_finder.h"

#include <windows.h>

#include <vector>

#include "backends/win32/win32_error.h"

namespace brondel {

std::string Win32FileFinder::ProgramFolder() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) ThrowLastError("GetModuleFileName");
    // A full buffer means the path was cut; try again with more room.
    if (length < path.size()) {
      std::string file(path.data(), length);
      const auto slash = file.find_last_of("\\/");
      return slash == std::string::npos ? std::string() : file.substr(0, slash);
    }
    path.resize(path.size() * 2);
  }
}

std::string Win32FileFinder::FirstMatch(std::string_view folder,
                                        std::string_view pattern) {
  const std::string query = JoinPath(folder, pattern);
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(query.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return {};
    ThrowLastError("FindFirstFile");
  }
  std::string name;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      name = found.cFileName;
      break;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return name;
}

std::string Win32FileFinder::JoinPath(std::string_view folder,
                                      std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

}  // namespace brondel
