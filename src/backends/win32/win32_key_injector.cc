#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include "backends/win32/win32_key_injector.h"

#include <windows.h>

#include "backends/win32/win32_error.h"

namespace brondel {

namespace {

// The keyboard layout of the thread that owns the focused window: the one
// that turns our keys into characters and key messages there.
HKL FocusLayout() {
  HWND focus = GetForegroundWindow();
  const DWORD thread = focus != nullptr ? GetWindowThreadProcessId(focus, nullptr) : 0;
  return GetKeyboardLayout(thread);
}

// The keys whose virtual key follows the layout: the letters, digits and
// punctuation of the main block (set-1 codes, none of them an E0 key).
bool IsTypingKey(std::uint8_t scanCode) {
  return (scanCode >= 2 && scanCode <= 13) || (scanCode >= 16 && scanCode <= 27) ||
         (scanCode >= 30 && scanCode <= 41) || (scanCode >= 43 && scanCode <= 53) ||
         scanCode == 86;
}

// What UIPI goes by: the integrity level of a process's token (its
// mandatory label's last RID) and whether the token is an elevated one.
struct Rank {
  bool readable = false;  // the token could be read
  bool denied = false;    // it was closed to us
  DWORD integrity = 0;
  bool elevated = false;
};

Rank RankOf(HANDLE process) {
  Rank rank;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
    rank.denied = GetLastError() == ERROR_ACCESS_DENIED;
    return rank;
  }
  DWORD bytes = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &bytes);
  if (bytes > 0) {
    auto* label = static_cast<TOKEN_MANDATORY_LABEL*>(LocalAlloc(LPTR, bytes));
    if (label != nullptr &&
        GetTokenInformation(token, TokenIntegrityLevel, label, bytes, &bytes)) {
      PSID sid = label->Label.Sid;
      const UCHAR count = *GetSidSubAuthorityCount(sid);
      if (count > 0) {
        rank.integrity = *GetSidSubAuthority(sid, count - 1u);
        rank.readable = true;
      }
    }
    if (label != nullptr) LocalFree(label);
  }
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
    rank.elevated = elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return rank;
}

}  // namespace

void Win32KeyInjector::SendKey(std::uint8_t virtualKey, std::uint8_t scanCode,
                               std::uint32_t flags) {
  // A played key is the physical key recorded: its scan code, and the
  // virtual key the focused program's layout gives that key (on AZERTY the
  // key at the US A position is 'Q'), so that key messages and DirectInput
  // agree with what the user's own press there would give.
  // NOTE: only for the typing keys, the letters, digits and punctuation of
  // the main block: the others have the same virtual key on every layout,
  // some systems do not map an E0 scan code back, and the layout gives the
  // keypad's keys the virtual keys they have with Num Lock off (Home for 7).
  // HACK: KEYEVENTF_SCANCODE would let the system look the key up itself,
  // but Wine 8 then delivers virtual key 0; so the lookup is ours.
  WORD key = virtualKey;
  if (IsTypingKey(scanCode) && (flags & KEYEVENTF_EXTENDEDKEY) == 0) {
    const UINT mapped = MapVirtualKeyExW(scanCode, MAPVK_VSC_TO_VK_EX, FocusLayout());
    if (mapped != 0 && mapped <= 0xFF) key = static_cast<WORD>(mapped);
  }
  // A release goes out with its press's virtual key, whatever the layout
  // or the focus is by then: the system lets go of the key it was given.
  key = pressed_.KeyFor(scanCode, (flags & KEYEVENTF_EXTENDEDKEY) != 0,
                        (flags & KEYEVENTF_KEYUP) != 0, key);
  // SendInput rather than keybd_event because it reports a refusal (a UIPI
  // block of a more privileged focus window, a locked desktop).
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = scanCode;
  input.ki.dwFlags = flags;
  input.ki.time = 0;
  input.ki.dwExtraInfo = 0;
  if (SendInput(1, &input, sizeof input) != 1) {
    const DWORD error = GetLastError();
    // NOTE: SendInput fails too while another desktop has the input (the
    // lock screen, a UAC prompt): a program run as administrator is said
    // only when the focus is one.
    if (FocusRefusesKeys())
      throw KeysRefused(error != ERROR_SUCCESS ? Win32ErrorText(error)
                                               : "The system did not take the key.");
    throw SystemError(error != ERROR_SUCCESS && error != ERROR_ACCESS_DENIED
                          ? Win32ErrorText(error)
                          : "Another desktop has the keyboard (the lock screen or "
                            "an administrator prompt).");
  }
}

bool Win32KeyInjector::FocusRefusesKeys() {
  // NOTE: UIPI keeps input from a process of a lower integrity level out
  // of a higher one's windows (an emulator run as administrator, Brondel
  // not), and SendInput may say nothing of it.
  HWND focus = GetForegroundWindow();
  if (focus == nullptr) return false;
  DWORD processId = 0;
  GetWindowThreadProcessId(focus, &processId);
  if (processId == 0 || processId == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return false;  // cannot be told
  const Rank theirs = RankOf(process);
  CloseHandle(process);
  const Rank ours = RankOf(GetCurrentProcess());
  if (!ours.readable) return false;
  // NOTE: an elevated process's token is closed to a process that is not:
  // a token we may not even read belongs to one that runs above us.
  if (theirs.denied) return true;
  if (!theirs.readable) return false;
  // NOTE: on Windows an elevated token is always of a higher level than a
  // plain one; Wine 8 gives both the same level, and only the elevation
  // tells them apart.
  return theirs.integrity > ours.integrity || (theirs.elevated && !ours.elevated);
}

}  // namespace brondel
