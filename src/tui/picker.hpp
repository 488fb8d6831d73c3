#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/clean_control.hpp"
#include "engine/scanner.hpp"
#include "model/clean_target.hpp"
#include "page_text.hpp"
#include "platform/disk_space.hpp"
#include "screen_model.hpp"

namespace vorn::tui {

// What the picker asks of the program around it, so that it scans, explains
// and removes exactly as the command line does. Every member may be called
// from any thread.
class PickerServices {
 public:
  virtual ~PickerServices() = default;

  // A fresh scan of the tab's domain, largest first, recorded in the
  // history; progress, as each cleaner finishes, carries its targets.
  virtual std::vector<CleanTarget> scan(Tab tab, const ScanProgressCallback& progress) const = 0;
  // Removes the targets as a clean run does (guard, running-tool checks,
  // exclusions, the journal, the history), or only reports in a dry run;
  // control carries the progress and the stop request.
  virtual ExecutionReport clean(Tab tab, const std::vector<CleanTarget>& targets, CleanControl& control) const = 0;
  // What would stop the target's removal now and how fast it grew back,
  // which its details show beside what the target itself says.
  virtual TargetFacts details(Tab tab, const CleanTarget& target) const = 0;
  // The free space of the file system holding the home folder.
  virtual std::optional<DiskSpace> freeSpace() const = 0;
  // Shows the path in the desktop's file manager; false when no desktop
  // session has one to ask.
  virtual bool openFolder(const std::filesystem::path& path) const = 0;
};

struct PickerOptions {
  Tab initial = Tab::devCaches;
  bool dryRun = false;
  bool colour = true;  // colour where the terminal has it
  // Why removals are refused in this session, said where the confirmation
  // would be; empty when they may run.
  std::string removalRefusal;
};

// The outcome of a picker session.
struct PickerExit {
  // 0; 1 when an exception (a failed allocation among them) ended the
  // session; 2 when the terminal cannot be used; 128 + the signal that ended it.
  int status = 0;
  // Why the terminal cannot be used, or what failed; for standard error,
  // once the terminal is given back.
  std::string error;
  // Scans still running when the user quit: the caller should end the
  // process without waiting for them.
  bool scansRunning = false;
};

// Runs the full-screen picker on the terminal until the user quits. Both
// tabs are scanned at once, rows appearing as cleaners finish. SIGINT,
// SIGTERM and SIGHUP end it with the terminal restored; during a removal the
// first stops the run at its next item (Ctrl-C then shows the report), a
// second ends the process at once, after giving the terminal back. An
// exception on the screen's thread ends the session as a failure (the
// terminal given back, a removal stopped at its next item); one from a
// removal ends only the removal, which its page then says.
PickerExit runPicker(const PickerServices& services, const PickerOptions& options);

}  // namespace vorn::tui
