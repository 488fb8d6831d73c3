#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/folder_identity.hpp"

namespace vorn {

struct WalkerPoolOptions {
  unsigned walkers = 0;                 // 0: one per core this process may run on
  bool privateDescriptorTables = true;  // give each walker a descriptor table of its own where the system allows
  int descriptorBudget = 0;             // folders one walker keeps open at once (at least 2); 0: chosen from the limit
  bool callerWalks = false;             // no walker threads: each caller walks its own tree, alone
  // Walkers that may run at once while others wait on the disk: with a cold
  // cache each walker spends its time blocked on one metadata read, and more
  // reads in flight than cores finish sooner. 0: four times `walkers` where the
  // system tells when a thread blocks (Linux) when `walkers` is 0, else `walkers`.
  unsigned maxWalkers = 0;
  // Entries of one listing a walker states alone; past them, the rest of that
  // listing goes out in shares to idle walkers. 0: the pool's own threshold.
  std::size_t sharedListingAfter = 0;
};

// Threads dedicated to walking folder trees, summing the allocated size of
// everything in them. One pool, `shared()`, serves every caller in the process,
// so that any number of concurrent measurements share as many walkers as there
// are cores instead of each starting its own; a large tree is split across the
// idle walkers by work stealing. Walkers beyond that number wait until the
// running ones block on the disk, and stop taking work once they no longer do.
class WalkerPool {
 public:
  struct Total {
    // st_blocks * 512 of every entry that could be stat'ed; a file of several
    // hard links once, and only when all of its links lie in the tree.
    std::int64_t bytes = 0;
    bool hadErrors = false;  // some folder could not be opened or listed: bytes is a lower bound
    // st_blocks * 512 of the files with links outside the tree, once each:
    // what stays allocated when the tree goes.
    std::int64_t sharedBytes = 0;
  };

  explicit WalkerPool(const WalkerPoolOptions& options);
  // Stops and joins the walkers; no call of sumBelow may still be running.
  ~WalkerPool();
  WalkerPool(const WalkerPool&) = delete;
  WalkerPool& operator=(const WalkerPool&) = delete;

  // The process's pool, started on first use; never destroyed. In a forked
  // child, where the parent's walker threads do not exist, it is replaced by
  // one whose callers walk alone.
  static WalkerPool& shared();

  // Sums the allocated size of every entry below `folder`, which is opened by
  // path (following a link there) and must be the folder `identity` names; the
  // folder itself is not counted. Hidden entries are included; a file of
  // several hard links counts once when every link lies in the tree and not
  // at all otherwise (removing the tree would free nothing of it); links inside
  // the tree are never followed, other mounts inside it are entered. Sums
  // saturate instead of wrapping. An entry that cannot be stat'ed adds 0; a folder that
  // cannot be opened or listed (the top one included), or that was replaced
  // between being listed and being walked, sets hadErrors. Blocks
  // the calling thread until done; safe to call from any number of threads,
  // including from inside tasks of a thread pool, since the walkers serve
  // nothing else.
  Total sumBelow(const std::filesystem::path& folder, FolderIdentity identity);

  // Many measurements handed over one at a time and walked while the caller
  // goes on, without a thread waiting for each: every folder added becomes a
  // job of its own (the same sum as sumBelow), and wait() gives all the totals
  // in the order of adding. add may be called from several threads at once;
  // where callers walk alone, add walks the folder before it returns. The
  // batch must not outlive its pool; its destructor waits for what is left.
  class Batch {
   public:
    // At most mostAtOnce of its folders are walked at once; 0: twice as many
    // as the pool may run walkers.
    explicit Batch(WalkerPool& pool, std::size_t mostAtOnce = 0);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Queues the folder; returns its index among the totals.
    std::size_t add(const std::filesystem::path& folder, FolderIdentity identity);
    // Waits until every folder added so far is walked.
    std::vector<Total> wait();

    struct Jobs;  // defined beside the walkers

   private:
    WalkerPool& pool_;
    std::unique_ptr<Jobs> jobs_;
  };

  // The walkers that run while nothing blocks, and the most that may run.
  unsigned walkers() const;
  unsigned maxWalkers() const;
  // The most walkers that were let take work at once so far.
  unsigned peakWalkers() const;
  // Shares of large listings handed to idle walkers so far.
  std::size_t listingShares() const;
  // Whether every walker runs with a descriptor table of its own.
  bool privateDescriptorTables() const;

  struct State;  // the walkers' shared state, defined beside them

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vorn
