// Starts a program with the plain (not elevated) token linked to ours, as
// Windows starts a program of an administrator without "Run as
// administrator": run_limited.exe <program> [arguments...]. Under Wine,
// where every program runs elevated, this gives the elevated-emulator test
// a Brondel that is not. Prints "started" or "failed <what> <error>".
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int main() {
  // The command line after our own name, as it was given.
  std::wstring line = GetCommandLineW();
  std::size_t rest = 0;
  if (!line.empty() && line[0] == L'"') {
    rest = line.find(L'"', 1);
    rest = rest == std::wstring::npos ? line.size() : rest + 1;
  } else {
    rest = line.find_first_of(L" \t");
    if (rest == std::wstring::npos) rest = line.size();
  }
  while (rest < line.size() && (line[rest] == L' ' || line[rest] == L'\t')) ++rest;
  std::wstring command = line.substr(rest);
  if (command.empty()) {
    std::printf("failed usage 0\n");
    return 2;
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) {
    std::printf("failed token %lu\n", GetLastError());
    return 1;
  }
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size)) {
    std::printf("failed linked %lu\n", GetLastError());
    return 1;
  }
  HANDLE primary = nullptr;
  if (!DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation,
                        TokenPrimary, &primary)) {
    std::printf("failed duplicate %lu\n", GetLastError());
    return 1;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessAsUserW(primary, nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &process)) {
    std::printf("failed start %lu\n", GetLastError());
    return 1;
  }
  std::printf("started\n");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
