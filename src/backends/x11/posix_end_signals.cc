#include "backends/x11/posix_end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace brondel {

namespace {

// SIGQUIT is the terminal's other end key (Ctrl+\): by default it ends the
// program as it stands, a played key left held on the X server.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Touched by the handler only: a lock-free flag and a pipe.
AbortRequest* endRequest = nullptr;
int wakeWriteFd = -1;
volatile sig_atomic_t endSignal = 0;

void WakeByPipe(void*) noexcept {
  const int saved = errno;
  const char byte = 1;
  // Full or closed: the pipe is readable already, or nobody waits.
  (void)!write(wakeWriteFd, &byte, 1);
  errno = saved;
}

void OnEndSignal(int signal) {
  if (endSignal == 0) endSignal = signal;
  if (endRequest != nullptr) endRequest->Raise();
}

}  // namespace

PosixEndSignals::PosixEndSignals(AbortRequest& request) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
  wakeWriteFd = pipe_[1];
  endRequest = &request;
  request.SetWaker(&WakeByPipe, nullptr);
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  // Restarted: a file being written or the toolkit's poll carry on; the
  // pipe is what wakes a wait.
  action.sa_flags = SA_RESTART;
  for (const int signal : kEndSignals) {
    // NOTE: a program started with a signal ignored (nohup, a background
    // job of a shell without job control) keeps it ignored.
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    sigaction(signal, &action, nullptr);
  }
}

PosixEndSignals::~PosixEndSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == &OnEndSignal)
      sigaction(signal, &action, nullptr);
  }
  endRequest = nullptr;
  wakeWriteFd = -1;
  for (const int fd : pipe_)
    if (fd >= 0) close(fd);
}

int PosixEndSignals::Signal() const { return endSignal; }

void PosixEndSignals::EndBySignal() const {
  const int signal = endSignal;
  if (signal == 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
}

}  // namespace brondel
