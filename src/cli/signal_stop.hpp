#pragma once

#include "engine/clean_control.hpp"

namespace vorn::cli {

// While it lives, SIGINT, SIGTERM and SIGHUP stop a clean run honestly: the
// first asks the run's control to stop (the run ends at the next item
// boundary and its report is still printed); a second of any of them ends
// the process at once, killed by that signal, as if nothing had caught it
// (the journal still holds everything together). Only one may live at a time.
// The handlers in place before are put back when it goes.
class SignalStop {
 public:
  explicit SignalStop(CleanControl& control);
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  // The first signal that came, 0 while none has.
  int signal() const;
  // 128 + the first signal, the status of a run so interrupted (130 for
  // SIGINT, 143 for SIGTERM, 129 for SIGHUP); 0 while no signal has come.
  int exitStatus() const;
};

}  // namespace vorn::cli
