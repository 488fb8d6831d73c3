#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace vorn {

// Where a clean run stands, as its observers read it.
struct CleanProgress {
  std::string targetId;    // the target being worked on; empty before the first
  std::string targetName;  // its display name
  std::size_t index = 0;   // 1-based position of that target in the run
  std::size_t count = 0;   // targets in the run
  // Bytes freed so far, counted by the removal walk as each entry goes.
  std::int64_t freedBytes = 0;
  friend bool operator==(const CleanProgress&, const CleanProgress&) = default;
};

// Shared by a running clean and the ones who watch or stop it (the command
// line's signal handler, its progress line, the tray's panel). The run
// reports its progress here; anyone may ask it to stop, which it does at the
// next item boundary. Every member may be used from any thread at once.
class CleanControl {
 public:
  // Asks the run to stop: it ends the item at hand as soon as the removal
  // walk notices, then reaches no further target. Lock-free, so a signal
  // handler may call it.
  void requestStop() noexcept { stop_.store(true); }
  bool stopRequested() const noexcept { return stop_.load(); }
  // What the removal walk watches.
  const std::atomic<bool>& stopFlag() const noexcept { return stop_; }

  // A copy of the current progress.
  CleanProgress progress() const;

  // Announces a run of count targets made of several calls of
  // Executor::execute (one per target, say), so that their progress counts
  // as one: "2 of 5" rather than "1 of 1" five times.
  void expect(std::size_t count);

  // For the executor: a call of execute() with count targets begins; one of
  // its targets begins (the next of the whole run); its removal adds to
  // freedCounter().
  void beginRun(std::size_t count);
  void beginTarget(std::string id, std::string name);
  std::atomic<std::int64_t>& freedCounter() noexcept { return freed_; }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);

  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> freed_{0};
  mutable std::mutex lock_;  // guards the three below
  std::string targetId_;
  std::string targetName_;
  std::size_t index_ = 0;
  std::size_t count_ = 0;
};

}  // namespace vorn
