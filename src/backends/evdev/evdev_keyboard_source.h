#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard_source.h"

struct libevdev;

namespace brondel {

class EvdevSession;

// The keyboard read from the kernel's input devices: every keyboard under
// /dev/input, each read as it is (never grabbed: the focused program still
// gets every key), their states merged into one table. Works where no
// display server hands out global keys (a Wayland session, the console).
// Keyboards plugged in or out while it runs are taken in and let go.
class EvdevKeyboardSource : public KeyboardSource {
 public:
  explicit EvdevKeyboardSource(std::string folder = "/dev/input");
  ~EvdevKeyboardSource() override;
  EvdevKeyboardSource(const EvdevKeyboardSource&) = delete;
  EvdevKeyboardSource& operator=(const EvdevKeyboardSource&) = delete;

  // Opens every keyboard of the folder and watches the folder. Throws
  // SystemError naming the file and the access it lacks when there are
  // device files but no keyboard among them could be opened. The window is
  // not used: a compositor keeps what its windows showed, and no exposure
  // ever reaches a wait here.
  void Open(NativeWindow window) override;
  void Read(ScanCodeState& state) override;
  // Sleeps on the keyboards and the folder (one epoll set) and on the wake
  // descriptor given to WakeOn.
  WaitEnd WaitForChange(std::uint32_t timeoutMs) override;
  void Release() override;

  bool KeyDownOrPending() override;
  // The epoll set: readable when a keyboard has events or one came or went.
  int WakeFd() const override { return epoll_; }
  // A descriptor that turns readable when the program is asked to end: it
  // ends every wait too.
  void WakeOn(int fd) { wakeFd_ = fd; }
  // Follows whether the user's session is the one in front (set before
  // Open). While it is not, every key reads as up and what is typed is
  // dropped; a switch ends a wait. Back in front, a key still held since
  // before reads as up until it is let go: only a new press counts.
  void FollowSession(EvdevSession* session) { session_ = session; }
  bool SessionActive() override;

  // How many keyboards are open now.
  std::size_t KeyboardCount() const { return keyboards_.size(); }
  // Why a keyboard of the last Open could not be read although others
  // were (a device file of other rights than theirs); empty when none.
  const std::string& KeyboardRefused() const { return keyboardRefused_; }
  // When the last key change read happened, by the kernel's stamp on the
  // monotonic clock (the tick clock's), in ms; 0 before the first.
  std::uint32_t LastChangeMs() const { return lastChangeMs_; }

  // Calls `use` with a descriptor of each keyboard that has a Scroll Lock
  // light, open for writing: the open ones while the source is open, else
  // each one opened for the call. Returns how many there were.
  int ForEachScrollLockLight(const std::function<void(int fd)>& use);

 private:
  struct Keyboard;
  // Opens `name` (a file of the folder) when it is a keyboard not open yet.
  // The error's description when it could not be opened, else empty.
  std::string Add(const std::string& name);
  void Remove(std::uint64_t id);
  void ReadKeyboard(Keyboard& keyboard);
  // Reads what the keyboard has, the session left as it is.
  void TakeEvents(Keyboard& keyboard);
  void TakeFolderChanges();
  // Takes in whatever has arrived; sets changed_ when a key moved.
  void Drain();
  void SetKey(Keyboard& keyboard, std::uint16_t linuxKey, bool down,
              std::uint32_t timeMs);
  // Whether `scan` is held on any keyboard.
  std::uint8_t Held(std::size_t scan) const;
  // What the reads show of `scan` now: held on a keyboard, unless the
  // session is away or the key is held since it came back.
  std::uint8_t Shown(std::size_t scan) const;
  // Looks for a switch of the session and takes it into the state.
  void FollowSwitch();
  void CloseAll();

  std::string folder_;
  bool open_ = false;
  int epoll_ = -1;
  int inotify_ = -1;
  int wakeFd_ = -1;
  std::uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<Keyboard>> keyboards_;
  ScanCodeState state_{};
  bool changed_ = false;
  std::uint32_t lastChangeMs_ = 0;
  std::string keyboardRefused_;
  EvdevSession* session_ = nullptr;
  std::uint64_t sessionChanges_ = 0;  // the session's count last taken
  bool away_ = false;
  ScanCodeState heldSinceReturn_{};  // keys held as the session came back
};

// Whether `name` is a device file's name the source opens (event0, ...).
bool IsEventDeviceName(const std::string& name);

}  // namespace brondel
