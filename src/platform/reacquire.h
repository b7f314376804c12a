#pragma once

namespace brondel {

// What one read of an input device said.
enum class DeviceRead { Ok, Lost, Failed };

// NOTE: a background DirectInput device is taken away whenever the system
// takes the keyboard (the lock screen, a UAC prompt on the secure desktop,
// another program's exclusive use); reads then fail with DIERR_INPUTLOST or
// DIERR_NOTACQUIRED until the device is acquired again, which the program
// must do itself. Reads with `read`; when it says the device was lost,
// acquires it with `acquire` and, if that worked, reads once more. Returns
// what the last read said (Lost when acquiring failed: the next call tries
// again).
template <class Read, class Acquire>
DeviceRead ReadReacquiring(Read&& read, Acquire&& acquire) {
  const DeviceRead first = read();
  if (first != DeviceRead::Lost) return first;
  if (!acquire()) return DeviceRead::Lost;
  return read();
}

}  // namespace brondel
