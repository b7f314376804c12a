// A dinput8.dll for the keyboard set-up's failure paths, placed beside a
// copy of Brondel.exe and loaded with WINEDLLOVERRIDES=dinput8=n.
//   BRONDEL_STUB_DINPUT unset:     DirectInput8Create fails (no DirectInput).
//   BRONDEL_STUB_DINPUT=acquire:   a keyboard device that will not be
//                                  acquired, and refuses every read.
//   BRONDEL_STUB_DINPUT=lag:       a keyboard device that sees the keys
//                                  sent to the system, whose change event
//                                  comes at once and whose reads show the
//                                  change only 30 ms later (as a
//                                  DirectInput device may lag its event).
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <mutex>

namespace {

// Hand-made COM objects: a table of methods, most of which refuse. On x64 a
// callee that ignores its arguments may stand in for any method.
using Method = void*;
HRESULT WINAPI NotImplemented() { return E_NOTIMPL; }
ULONG WINAPI Count() { return 1; }
HRESULT WINAPI Succeed() { return S_OK; }
HRESULT WINAPI NoEffect() { return S_FALSE; }  // DI_NOEFFECT
HRESULT WINAPI OtherAppHasPriority() { return E_ACCESSDENIED; }
HRESULT WINAPI NotAcquired() {
  return HRESULT_FROM_WIN32(ERROR_INVALID_ACCESS);  // DIERR_NOTACQUIRED
}

struct ComObject {
  Method* methods;
};

Method deviceMethods[32];
ComObject device{deviceMethods};

HRESULT WINAPI CreateDevice(void*, const void*, void** created, void*) {
  *created = &device;
  return S_OK;
}

// The lagging keyboard: a low-level keyboard hook on a thread of its own
// sees every key as it is sent and signals the event at once; the reads
// show the keys as they were once 30 ms have passed since the last change.
constexpr LONGLONG kLagMs = 30;
struct LaggingKeyboard {
  std::mutex lock;
  HANDLE event = nullptr;
  bool watching = false;
  unsigned char latest[256] = {};
  unsigned char shown[256] = {};
  LONGLONG changedAt = 0;  // in milliseconds
  bool pending = false;
};
LaggingKeyboard lagging;

LONGLONG NowMs() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return count.QuadPart * 1000 / frequency.QuadPart;
}

LRESULT CALLBACK KeyHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    // As DirectInput numbers keys: the scan code, an extended key's with
    // 0x80 added.
    const unsigned index =
        (key->scanCode & 0x7F) | ((key->flags & LLKHF_EXTENDED) != 0 ? 0x80 : 0);
    const unsigned char down = (key->flags & LLKHF_UP) != 0 ? 0 : 0x80;
    std::lock_guard<std::mutex> hold(lagging.lock);
    if (lagging.latest[index] != down) {
      lagging.latest[index] = down;
      lagging.changedAt = NowMs();
      lagging.pending = true;
      if (lagging.event != nullptr) SetEvent(lagging.event);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&KeyHook), &module);
  return module;
}

DWORD WINAPI Watch(void*) {
  // The hook runs on this thread, from its message loop.
  if (SetWindowsHookExW(WH_KEYBOARD_LL, &KeyHook, ThisModule(), 0) == nullptr) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

HRESULT WINAPI SetEventNotification(void*, HANDLE event) {
  std::lock_guard<std::mutex> hold(lagging.lock);
  lagging.event = event;
  if (!lagging.watching)
    lagging.watching = CreateThread(nullptr, 0, &Watch, nullptr, 0, nullptr) != nullptr;
  return S_OK;
}

HRESULT WINAPI GetLaggingState(void*, DWORD size, void* data) {
  if (size != 256) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(lagging.lock);
  if (lagging.pending && NowMs() - lagging.changedAt >= kLagMs) {
    std::memcpy(lagging.shown, lagging.latest, sizeof lagging.shown);
    lagging.pending = false;
  }
  std::memcpy(data, lagging.shown, size);
  return S_OK;
}

Method directInputMethods[11];
ComObject directInput{directInputMethods};

void Build() {
  for (Method& method : deviceMethods)
    method = reinterpret_cast<Method>(&NotImplemented);
  deviceMethods[1] = reinterpret_cast<Method>(&Count);    // AddRef
  deviceMethods[2] = reinterpret_cast<Method>(&Count);    // Release
  deviceMethods[7] = reinterpret_cast<Method>(&OtherAppHasPriority);  // Acquire
  deviceMethods[8] = reinterpret_cast<Method>(&NoEffect);  // Unacquire
  deviceMethods[9] = reinterpret_cast<Method>(&NotAcquired);  // GetDeviceState
  deviceMethods[11] = reinterpret_cast<Method>(&Succeed);  // SetDataFormat
  deviceMethods[13] = reinterpret_cast<Method>(&Succeed);  // SetCooperativeLevel
  for (Method& method : directInputMethods)
    method = reinterpret_cast<Method>(&NotImplemented);
  directInputMethods[1] = reinterpret_cast<Method>(&Count);
  directInputMethods[2] = reinterpret_cast<Method>(&Count);
  directInputMethods[3] = reinterpret_cast<Method>(&CreateDevice);
}

void BuildLagging() {
  Build();
  deviceMethods[7] = reinterpret_cast<Method>(&Succeed);  // Acquire
  deviceMethods[8] = reinterpret_cast<Method>(&Succeed);  // Unacquire
  deviceMethods[9] = reinterpret_cast<Method>(&GetLaggingState);  // GetDeviceState
  deviceMethods[12] = reinterpret_cast<Method>(&SetEventNotification);
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI
DirectInput8Create(HINSTANCE, DWORD, const void*, void** created, void*) {
  char mode[32] = "";
  GetEnvironmentVariableA("BRONDEL_STUB_DINPUT", mode, sizeof mode);
  if (std::strcmp(mode, "acquire") == 0 || std::strcmp(mode, "lag") == 0) {
    if (mode[0] == 'l')
      BuildLagging();
    else
      Build();
    *created = &directInput;
    return S_OK;
  }
  if (created != nullptr) *created = nullptr;
  return REGDB_E_CLASSNOTREG;  // DIERR_DEVICENOTREG
}
