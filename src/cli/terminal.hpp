#pragma once

#include <mutex>
#include <string_view>

#include "engine/scanner.hpp"

namespace vorn::cli {

// What the three standard streams are connected to, read once at start-up.
struct Terminal {
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  bool errorIsTerminal = false;
  // False when NO_COLOR is set (to anything, even the empty string) or TERM is "dumb".
  bool colourAllowed = false;

  static Terminal detect();

  bool colourOnOutput() const { return outputIsTerminal && colourAllowed; }
  bool colourOnError() const { return errorIsTerminal && colourAllowed; }
};

// One status line on standard error that each update overwrites; it writes
// nothing at all unless it is enabled (standard error is a terminal), so
// progress never reaches a pipe or a file. Updates may come from any thread.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void show(std::string_view text);
  void show(const ScanProgress& progress);
  // Erases the line, leaving the cursor at its start.
  void clear();
  // A callback for the scanner that shows each update here.
  ScanProgressCallback callback();

 private:
  bool enabled_;
  bool visible_ = false;
  std::mutex lock_;
};

// Writes question to standard error and reads one line of standard input; true
// only for "y" or "yes" in any letter case. End of input answers no.
bool askYesNo(std::string_view question);

}  // namespace vorn::cli
