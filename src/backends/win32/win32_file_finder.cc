#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_file_finder.h"

#include <windows.h>

#include <vector>

#include "backends/win32/win32_error.h"
#include "backends/win32/win32_user_files.h"

namespace brondel {

// Paths are UTF-8 above the seam and the system's wide characters below it:
// a folder named with Japanese or accented letters is outside most ANSI
// code pages.

std::string Win32FileFinder::ProgramFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) ThrowLastError("GetModuleFileName");
    // A full buffer means the path was cut; try again with more room.
    if (length < path.size()) {
      std::wstring file(path.data(), length);
      const auto slash = file.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::string()
                                         : Utf8FromWide(file.substr(0, slash).c_str());
    }
    path.resize(path.size() * 2);
  }
}

std::string Win32FileFinder::FirstMatch(std::string_view folder,
                                        std::string_view pattern) {
  const std::wstring query = WideFromUtf8(JoinPath(folder, pattern));
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(query.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return {};
    ThrowLastError("FindFirstFile");
  }
  std::string name;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      name = Utf8FromWide(found.cFileName);
      break;
    }
  } while (FindNextFileW(search, &found));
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
