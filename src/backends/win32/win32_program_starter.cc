#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_program_starter.h"

#include <windows.h>

#include <string>

#include "platform/quote_argument.h"
#include "backends/win32/win32_error.h"

namespace brondel {

void Win32ProgramStarter::Start(std::string_view commandLine, int windowStyle) {
  // CreateProcessA may write into the command line, so hand it a copy.
  std::string mutableLine(commandLine);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(windowStyle);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process))
    ThrowLastError("CreateProcess");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

void Win32ProgramStarter::StartFile(std::string_view path, int windowStyle) {
  // NOTE: Windows file names cannot hold a quote, so the quoted name is
  // the one argument it must be; the file itself is named separately, so
  // that no shorter name is tried first.
  const std::string file(path);
  std::string commandLine = QuoteArgument(path);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(windowStyle);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(file.c_str(), commandLine.data(), nullptr, nullptr,
                      FALSE, 0, nullptr, nullptr, &startup, &process))
    ThrowLastError("CreateProcess");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace brondel
