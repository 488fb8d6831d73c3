#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace vorn::DirectorySizer {

struct Measurement {
  std::int64_t bytes = 0;  // allocated bytes on disk
  bool hadErrors = false;  // part of the tree could not be read: bytes is a lower bound
  // Allocated bytes of the files below with hard links elsewhere, each once:
  // not in bytes, and still in use after the tree is removed.
  std::int64_t sharedBytes = 0;
};

// Allocated size (st_blocks * 512) of what lies at path. The existence and
// folder test follows a link at path itself: nothing there (or a dangling
// link) gives 0 without errors; what is not a folder gives its own allocation
// (a link's, not its destination's), or 0 when it has other hard links (its
// removal would free nothing); a folder gives the sum over every entry below
// it, not the folder itself: hidden entries included, a file of several hard
// links once when all of its links lie below the folder and not at all
// otherwise, links inside it never followed. An entry that cannot be stat'ed
// adds 0; a folder that cannot be opened or listed, the top one included, sets
// hadErrors. Synchronous, thread-safe, never fails; large trees are walked in
// parallel by the process's one pool of walker threads.
Measurement measure(const std::filesystem::path& path);

// Many folders measured beside the caller's own work, as measure() would
// measure each: add hands one over (from any number of threads at once) and
// returns its ticket, results() waits for all and gives them by ticket.
class Batch {
 public:
  // At most mostAtOnce folders are walked at once; 0: as many as keep every
  // walker busy.
  explicit Batch(std::size_t mostAtOnce = 0);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  std::size_t add(const std::filesystem::path& path);
  std::vector<Measurement> results();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline std::int64_t size(const std::filesystem::path& path) { return measure(path).bytes; }

}  // namespace vorn::DirectorySizer
