#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brondel {

// Whether the user's session is the one in front. The kernel's devices show
// every key typed on the machine, whoever types it: after a switch to
// another user's session (fast user switching, another VT) or to the text
// console, the keys read are someone else's and keys sent would reach them.
// A session on a virtual terminal knows its own (XDG_VTNR, which
// pam_systemd sets); the one in front is named in /sys/class/tty/tty0/active
// ("tty2"), and the kernel tells each switch on that file (POLLPRI), so a
// waiter on Fd() wakes at the switch and nothing polls; the file is read
// again before each batch of keys taken or pressed, as the notice comes a
// little late.
// Where the session's terminal or the file is not known (no XDG_VTNR: a
// seat without terminals, a container), the session counts as in front.
class EvdevSession {
 public:
  // `vt`: the session's terminal, 1 for tty1; none: unknown.
  explicit EvdevSession(std::optional<int> vt,
                        std::string activePath = "/sys/class/tty/tty0/active");
  ~EvdevSession();
  EvdevSession(const EvdevSession&) = delete;
  EvdevSession& operator=(const EvdevSession&) = delete;

  // Whether switches can be told here: the terminal is known and the
  // active one can be read.
  bool Follows() const { return fd_ >= 0; }
  // Turns ready for POLLPRI (epoll: EPOLLPRI) when the terminal in front
  // changed; Refresh() then takes the change. -1 when not following.
  int Fd() const { return fd_; }

  // Reads which terminal is in front now (a read of the file, which also
  // takes the notice of a switch), without waiting; returns Active().
  // Anyone may call it: the switches are counted here.
  bool Refresh();
  bool Active() const { return active_; }
  // How often Active() changed so far: a reader that also Refresh()es
  // elsewhere sees by it that a change went by. A switch away and back
  // between two reads counts as its two changes.
  std::uint64_t Changes() const { return changes_; }

 private:
  void ReadActive();

  std::optional<int> vt_;
  int fd_ = -1;
  bool active_ = true;
  std::uint64_t changes_ = 0;
};

// The session's terminal from XDG_VTNR's text ("2"); none unless the
// number of one of the kernel's terminals (1 to 63).
std::optional<int> SessionVtOf(std::string_view xdgVtnr);
// The terminal that /sys/class/tty/tty0/active names ("tty2\n": 2); none when
// the text names none.
std::optional<int> ActiveVtOf(std::string_view text);

}  // namespace brondel
