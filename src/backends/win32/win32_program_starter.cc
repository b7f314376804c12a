#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_program_starter.h"

#include <windows.h>

#include <string>

#include "platform/quote_argument.h"
#include "backends/win32/win32_error.h"
#include "backends/win32/win32_user_files.h"

namespace brondel {

namespace {

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether CreateProcess would run `part`: as named when it has an
// extension, else with ".exe" added.
bool IsProgram(const std::wstring& part) {
  const auto slash = part.find_last_of(L"\\/");
  const auto dot = part.find_last_of(L'.');
  const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  return hasExtension ? IsFile(part) : IsFile(part + L".exe");
}

// The folder part of `path`, without its trailing separator; empty for a
// bare name.
std::wstring FolderOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  // "C:\vgs.exe": the root keeps its separator.
  if (slash == 2 && path[1] == L':') return path.substr(0, 3);
  return path.substr(0, slash);
}

}  // namespace

std::wstring ProgramFolderOfCommandLine(const std::wstring& commandLine) {
  std::wstring program;
  if (!commandLine.empty() && commandLine.front() == L'"') {
    const auto close = commandLine.find(L'"', 1);
    program = commandLine.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
  } else {
    // NOTE: CreateProcess reads an unquoted name with blanks part by part,
    // shortest first ("C:\Program.exe", then "C:\Program Files\VGS\vgs.exe"),
    // and takes the first that names a file, with ".exe" added where the
    // part has none; follow it so that the folder is the one of the program
    // it runs.
    for (std::size_t end = 0; end <= commandLine.size(); ++end) {
      if (end < commandLine.size() && commandLine[end] != L' ' && commandLine[end] != L'\t')
        continue;
      const std::wstring part = commandLine.substr(0, end);
      if (!part.empty() && IsProgram(part)) {
        program = part;
        break;
      }
    }
  }
  // A bare name is found by the system's own search; its folder is not ours
  // to guess.
  return FolderOf(program);
}

namespace {

// Emulators look for their BIOS, plugins and memory cards beside
// themselves, so every program starts in the folder that holds it (or in
// ours when that is unknown).
void CreateIn(const wchar_t* file, std::wstring commandLine,
              const std::wstring& folder, int windowStyle) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(windowStyle);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line: it is our own copy.
  if (!CreateProcessW(file, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    ThrowLastError("CreateProcess");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace

void Win32ProgramStarter::Start(std::string_view commandLine, int windowStyle) {
  const std::wstring line = WideFromUtf8(commandLine);
  CreateIn(nullptr, line, ProgramFolderOfCommandLine(line), windowStyle);
}

void Win32ProgramStarter::StartFile(std::string_view path, int windowStyle) {
  // NOTE: Windows file names cannot hold a quote, so the quoted name is
  // the one argument it must be; the file itself is named separately, so
  // that no shorter name is tried first.
  const std::wstring file = WideFromUtf8(path);
  CreateIn(file.c_str(), WideFromUtf8(QuoteArgument(path)), FolderOf(file), windowStyle);
}

}  // namespace brondel
