#include "backends/evdev/evdev_session.h"

#include <fcntl.h>
#include <linux/vt.h>
#include <poll.h>
#include <unistd.h>

#include <charconv>

namespace brondel {

namespace {

std::optional<int> PositiveNumber(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1)
    return std::nullopt;
  return number;
}

}  // namespace

std::optional<int> SessionVtOf(std::string_view xdgVtnr) {
  // A number no terminal of the kernel's has (a variable left from
  // elsewhere) names none: such a session would count as away for good,
  // and nothing would be read, with nothing to say why.
  const std::optional<int> vt = PositiveNumber(xdgVtnr);
  if (vt && *vt > MAX_NR_CONSOLES) return std::nullopt;
  return vt;
}

std::optional<int> ActiveVtOf(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (text.substr(0, 3) != "tty") return std::nullopt;
  return PositiveNumber(text.substr(3));
}

EvdevSession::EvdevSession(std::optional<int> vt, std::string activePath) : vt_(vt) {
  if (!vt_) return;
  fd_ = open(activePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  // NOTE: the first read also arms the file: the kernel reports a switch
  // to those who read it before the switch came.
  char text[32];
  const ssize_t got = pread(fd_, text, sizeof text, 0);
  const std::optional<int> active =
      got > 0 ? ActiveVtOf(std::string_view(text, static_cast<std::size_t>(got)))
              : std::nullopt;
  if (!active) {
    close(fd_);
    fd_ = -1;
    return;
  }
  active_ = *active == *vt_;
}

EvdevSession::~EvdevSession() {
  if (fd_ >= 0) close(fd_);
}

void EvdevSession::ReadActive() {
  // Whether a switch was told since the last read: the text alone does not
  // show one away and back again between two reads (the program busy or
  // stopped meanwhile), and what waits to be read was typed away then.
  pollfd notice{fd_, POLLPRI, 0};
  const bool told = poll(&notice, 1, 0) > 0 && (notice.revents & (POLLPRI | POLLERR)) != 0;
  // A sysfs file is read again from its start; the read takes the notice.
  char text[32];
  if (lseek(fd_, 0, SEEK_SET) < 0) return;
  const ssize_t got = read(fd_, text, sizeof text);
  if (got <= 0) return;
  const std::optional<int> active =
      ActiveVtOf(std::string_view(text, static_cast<std::size_t>(got)));
  if (!active) return;
  const bool now = *active == *vt_;
  if (now != active_) {
    ++changes_;
  } else if (told && now) {
    // NOTE: in front at both reads, yet the terminal in front changed:
    // away and back. (Away at both, the switch went between two others'.)
    changes_ += 2;
  }
  active_ = now;
}

bool EvdevSession::Refresh() {
  // NOTE: read each time, not only once the file tells a switch: the kernel
  // tells it from a work queue, a little after the switch, and keys typed
  // in the new session can be read before it does. The text is right as
  // soon as the switch is made.
  if (fd_ >= 0) ReadActive();
  return active_;
}

}  // namespace brondel
