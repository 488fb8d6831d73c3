#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/clean_control.hpp"
#include "terminal.hpp"

namespace vorn::cli {

// While it lives, and only when standard error is a terminal, shows a clean
// run's progress there a few times a second, on one line: the target being
// removed, which of how many it is, and the bytes freed so far, as the
// removal walk counts them. The line is erased when it goes.
class RemovalProgress {
 public:
  RemovalProgress(const CleanControl& control, bool enabled);
  ~RemovalProgress();
  RemovalProgress(const RemovalProgress&) = delete;
  RemovalProgress& operator=(const RemovalProgress&) = delete;

  // The line for one reading, "Removing npm cache (2 of 5), 1.2 GB freed".
  static std::string line(const CleanProgress& progress, bool stopping);

 private:
  const CleanControl& control_;
  ProgressLine line_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace vorn::cli
