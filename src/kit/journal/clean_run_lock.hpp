#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace vorn {

// One clean run at a time per user: an advisory lock (flock) on a file of the
// user's state folder, taken by every clean run (the command-line tool, the
// tray, scheduled runs) for as long as it removes anything, so that two runs
// never claim the same deletions. The file holds the process id of the run
// that holds the lock and when it started; it stays in the folder (removing
// a lock file while another process waits on it would let two runs in).
// The kernel lets go of the lock when its process ends, however it ends.
class CleanRunLock {
 public:
  // How long a run waits for another to finish before it refuses.
  static constexpr std::chrono::seconds patience{3};

  // Another run holds the lock: who, as far as its file tells.
  struct Busy {
    std::optional<pid_t> pid;
    std::optional<std::int64_t> startedAt;  // seconds since the epoch
    // "Another clean run is going on (process 1234, started 2026-12-30
    // 22:45:09 UTC); nothing was removed. …", localized.
    std::string message() const;
  };

  // clean.lock beside the removal journal (RemovalJournal::defaultFile()).
  static std::filesystem::path defaultFile(const std::filesystem::path& stateFolder);

  // Takes the lock, first creating the folder (private to the user), waiting
  // up to `wait` while another process holds it, and records this process
  // and the time in the file. Busy when it is still held then. Where the file
  // cannot be opened at all (a read-only state folder), the run goes on
  // without a lock: a lock that no one can take protects nothing, and every
  // removal is safe without it.
  static std::variant<CleanRunLock, Busy> acquire(const std::filesystem::path& file,
                                                  std::chrono::milliseconds wait = patience);

  CleanRunLock(CleanRunLock&& other) noexcept;
  CleanRunLock& operator=(CleanRunLock&& other) noexcept;
  CleanRunLock(const CleanRunLock&) = delete;
  CleanRunLock& operator=(const CleanRunLock&) = delete;
  ~CleanRunLock();

  // Whether the lock is held (false: run without one, see acquire()).
  bool held() const { return fd_ >= 0; }

 private:
  explicit CleanRunLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vorn
