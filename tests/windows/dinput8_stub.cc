// A dinput8.dll that has no DirectInput to give: DirectInput8Create fails as
// on a system whose DirectInput is missing or broken. Placed beside a copy
// of Brondel.exe and loaded with WINEDLLOVERRIDES=dinput8=n.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT WINAPI
DirectInput8Create(HINSTANCE, DWORD, const void*, void** created, void*) {
  if (created != nullptr) *created = nullptr;
  return REGDB_E_CLASSNOTREG;  // DIERR_DEVICENOTREG
}
