#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/clean_target.hpp"

namespace vorn {

// Who started a clean run.
enum class RunSource { cli, tray, schedule };
std::string_view rawValue(RunSource source);
std::optional<RunSource> runSourceFromRaw(std::string_view raw);

// One target of a recorded clean run.
struct RunTargetRecord {
  std::string id;
  std::string name;
  std::int64_t freedBytes = 0;
  // "deleted", "partial", "freedUnknown", "skipped" or "error".
  std::string outcome;
  friend bool operator==(const RunTargetRecord&, const RunTargetRecord&) = default;
};

// What one clean run did, as the history keeps it.
struct RunRecord {
  std::chrono::system_clock::time_point at;
  RunSource source = RunSource::cli;
  std::int64_t freedBytes = 0;
  std::int64_t errors = 0;
  std::vector<RunTargetRecord> targets;
  // Budget runs only: the goal as written and the free space around the run.
  std::optional<std::string> goal;
  std::optional<std::int64_t> freeBefore;
  std::optional<std::int64_t> freeAfter;
  friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

// How fast one target's data comes back.
struct GrowthRecord {
  std::string id;
  std::string name;
  double bytesPerDay = 0;
  std::int64_t latestBytes = 0;  // its size at the last scan that found it
};

// The history over a window of time.
struct HistoryReport {
  std::vector<RunRecord> runs;  // newest first
  std::int64_t totalFreedBytes = 0;
  std::vector<GrowthRecord> growers;  // fastest first, only targets that grew
};

// The record of clean runs and scans: an SQLite database in the user's state
// folder, shared by the command-line tool, the tray application and scheduled
// runs, which may write at the same moment.
//
// Every operation opens the database, does its work in one transaction and
// closes it again, so nothing is held between calls and any thread or process
// may call at any time; writers wait for each other (a busy timeout) instead
// of failing. The database is kept in WAL mode and carries its schema version
// (user_version), and an older schema is brought up to date on first use.
//
// A file that is no database or is damaged never stops the caller: it is set
// aside under a name with the time (history.sqlite.damaged-20261218T205100Z),
// a new database is started, and the new one carries a notice of it that
// takeNotices() hands out once. Failures come back as text, never thrown.
class HistoryStore {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // How long an operation waits for another writer before it gives up with
  // "database is locked": patiently where nobody waits on it, briefly where
  // a person or a clean run does (a program that holds the history's lock
  // then costs about a second, and the record is left out with that note).
  static constexpr std::chrono::milliseconds kPatient{15000};
  static constexpr std::chrono::milliseconds kBrief{1000};

  explicit HistoryStore(std::filesystem::path file, std::chrono::milliseconds busyTimeout = kPatient);

  // vorn/history.sqlite in the running user's XDG state folder
  // (Environment::xdgFolder; ~/.local/state by default).
  static std::filesystem::path defaultPath();
  // The schema version this build writes.
  static int schemaVersion();

  const std::filesystem::path& file() const { return file_; }

  // Makes the database when nothing stands at its name yet, so that a record
  // that follows need not; leaves one that is there alone. Returns what went
  // wrong; nothing on success.
  std::optional<std::string> makeIfMissing() const;

  // Records one clean run with its targets. Returns what went wrong; nothing
  // on success. Given notices, a record that went in also takes what
  // takeNotices() would into it, through the same open database (each open
  // reads the whole log).
  [[nodiscard]] std::optional<std::string> recordRun(const RunRecord& run,
                                                     std::vector<std::string>* notices = nullptr) const;
  // Records the size of every target one scan found; notices as recordRun.
  [[nodiscard]] std::optional<std::string> recordScan(const std::vector<CleanTarget>& targets, TimePoint at,
                                                      std::vector<std::string>* notices = nullptr) const;

  // Runs at or after since (every run when absent), their total, and the
  // targets that grew back fastest between the scans of that window (at most
  // maxGrowers). Growth counts every rise of a target's size from one record
  // to the next (a clean run that removed it counts as size 0 at its time)
  // over the time from its first to its last record in the window; a target
  // needs two records an hour or more apart. Nothing when the database
  // cannot be read.
  std::optional<HistoryReport> report(std::optional<TimePoint> since, std::size_t maxGrowers = 10) const;

  // How fast one target grows back, by the rule of report(), over the whole
  // history; nothing when it has no figure or the database cannot be read.
  std::optional<GrowthRecord> growthOf(std::string_view targetId) const;

  // The total size of what the last recorded scan found; nothing when no
  // scan was recorded or the database cannot be read.
  std::optional<std::int64_t> lastScanBytes() const;

  // Notices for the user (a damaged database set aside) not handed out
  // before; each is handed out once.
  std::vector<std::string> takeNotices() const;

 private:
  std::filesystem::path file_;
  std::chrono::milliseconds busyTimeout_;
};

// A clean run's outcome per target: the report of each target's own run, so
// that every target's freed bytes are known.
struct PerTargetOutcome {
  ExecutionReport report;  // all targets together, as one run would report them
  std::vector<RunTargetRecord> targets;
};

// Runs clean on one target at a time, in order, and merges the reports,
// after `finished`: the report of finishing what interrupted runs left
// (Executor::finishInterrupted()), which comes first, with a record of its
// own for each target whose set-aside items it removed. The target of
// unfinished removals, which that finishing stands for, is passed over.
template <class Clean>
PerTargetOutcome cleanTargetByTarget(const ExecutionReport& finished, const std::vector<CleanTarget>& targets,
                                     Clean&& clean);

// The record of a finished run, from its per-target outcome.
RunRecord makeRunRecord(const PerTargetOutcome& outcome, RunSource source, std::chrono::system_clock::time_point at);

namespace detail {
void mergeFinished(const ExecutionReport& finished, PerTargetOutcome& into);
void mergeTargetReport(const CleanTarget& target, const ExecutionReport& part, PerTargetOutcome& into);
}  // namespace detail

template <class Clean>
PerTargetOutcome cleanTargetByTarget(const ExecutionReport& finished, const std::vector<CleanTarget>& targets,
                                     Clean&& clean) {
  PerTargetOutcome outcome;
  detail::mergeFinished(finished, outcome);
  for (const CleanTarget& target : targets) {
    if (target.id() == ExecutionReport::pendingRemovalsId) continue;
    detail::mergeTargetReport(target, clean(std::vector<CleanTarget>{target}), outcome);
  }
  return outcome;
}

}  // namespace vorn
