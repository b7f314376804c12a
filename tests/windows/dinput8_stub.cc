// A dinput8.dll for the keyboard set-up's failure paths, placed beside a
// copy of Brondel.exe and loaded with WINEDLLOVERRIDES=dinput8=n.
//   BRONDEL_STUB_DINPUT unset:     DirectInput8Create fails (no DirectInput).
//   BRONDEL_STUB_DINPUT=acquire:   a keyboard device that will not be
//                                  acquired, and refuses every read.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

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

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI
DirectInput8Create(HINSTANCE, DWORD, const void*, void** created, void*) {
  char mode[32] = "";
  GetEnvironmentVariableA("BRONDEL_STUB_DINPUT", mode, sizeof mode);
  if (std::strcmp(mode, "acquire") == 0) {
    Build();
    *created = &directInput;
    return S_OK;
  }
  if (created != nullptr) *created = nullptr;
  return REGDB_E_CLASSNOTREG;  // DIERR_DEVICENOTREG
}
