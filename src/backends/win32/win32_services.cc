#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_services.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/system_error.h"
#include "backends/win32/win32_error.h"
#include "backends/win32/win32_user_files.h"

namespace brondel {

void Win32Beeper::Beep() {
  if (!MessageBeep(MB_OK)) ThrowLastError("MessageBeep");
}

// The texts are UTF-8 (a path may hold any letter); the box gets them as
// the system's wide characters.
void Win32MessageDialog::Show(std::string_view text, int style,
                              std::string_view title) {
  const std::wstring textZ = WideFromUtf8(text);
  const std::wstring titleZ = WideFromUtf8(title);
  if (MessageBoxW(reinterpret_cast<HWND>(owner_), textZ.c_str(),
                  titleZ.c_str(), static_cast<UINT>(style)) == 0)
    ThrowLastError("MessageBox");
}

bool Win32MessageDialog::Confirm(std::string_view text, std::string_view title) {
  const std::wstring textZ = WideFromUtf8(text);
  const std::wstring titleZ = WideFromUtf8(title);
  const int answer = MessageBoxW(reinterpret_cast<HWND>(owner_), textZ.c_str(), titleZ.c_str(),
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer == 0) ThrowLastError("MessageBox");
  return answer == IDYES;
}

void Win32UrlOpener::Open(NativeWindow owner, std::string_view url) {
  const std::wstring urlZ = WideFromUtf8(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(reinterpret_cast<HWND>(owner), L"Open", urlZ.c_str(),
                    nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecute's own convention: a value above 32 is success, anything
  // else an error code (SE_ERR_NOASSOC when nothing handles the address).
  if (result > 32) return;
  // The SE_ERR_ values below 32 share their numbers with Win32 codes, except
  // the association ones, which would read as unrelated device errors.
  const bool noHandler = result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE;
  throw SystemError(Win32ErrorText(
      noHandler ? ERROR_NO_ASSOCIATION : static_cast<std::uint32_t>(result)));
}

void Win32UrlOpener::OpenFile(NativeWindow owner, std::string_view path) {
  const std::wstring file = WideFromUtf8(path);
  // The "open" verb: the program the system has for .txt files, Notepad
  // unless the user chose another; started directly, no command shell.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(reinterpret_cast<HWND>(owner), L"open", file.c_str(), nullptr, nullptr,
                    SW_SHOWNORMAL));
  if (result > 32) return;
  const bool noHandler = result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE;
  throw SystemError(Win32ErrorText(
      noHandler ? ERROR_NO_ASSOCIATION : static_cast<std::uint32_t>(result)));
}

Win32InstanceLock::~Win32InstanceLock() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool Win32InstanceLock::TryAcquire() {
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, WideFromUtf8(name_).c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    // The name is taken by an object we may not open (another user's copy,
    // or an object of another kind): a copy runs, as far as we can tell.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE)
      return false;
    ThrowLastError("CreateMutex");
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  return true;
}

}  // namespace brondel
