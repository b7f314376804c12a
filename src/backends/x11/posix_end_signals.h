#pragma once

#include "platform/abort_request.h"

namespace brondel {

// Turns the signals that end a desktop program (SIGTERM: kill, logging out;
// SIGHUP: the terminal closed; SIGINT: Ctrl+C; SIGQUIT: Ctrl+\) into the
// program's request to end, so that a recording or a playback in progress
// ends as right Shift ends it and every key it pressed is let go before the
// program exits. A second signal does not cut that short. SIGKILL cannot be
// caught: that ending alone leaves keys held.
//
// One per process: the handlers reach it through a global.
class PosixEndSignals {
 public:
  explicit PosixEndSignals(AbortRequest& request);
  ~PosixEndSignals();
  PosixEndSignals(const PosixEndSignals&) = delete;
  PosixEndSignals& operator=(const PosixEndSignals&) = delete;

  // Readable once the request was raised (by a signal or by Raise()): the
  // waits of the keyboard and of the toolkit's loop sleep on it too.
  int WakeFd() const { return pipe_[0]; }
  // The signal that ended the program, 0 if none.
  int Signal() const;
  // Once everything is given back: ends the process by that signal, with
  // the default action, so that its parent sees how it ended (a shell
  // stops a script on a Ctrl+C). Returns only when no signal came.
  void EndBySignal() const;

 private:
  int pipe_[2] = {-1, -1};
};

}  // namespace brondel
