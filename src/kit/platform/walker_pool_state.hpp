#pragma once

// What the walker pool's threads and its callers share: the jobs and the
// pool's state. Only walker_pool.cpp and walker.cpp include it.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linked_files.hpp"
#include "platform/walker_pool.hpp"
#include "util/saturating.hpp"

namespace vorn {
namespace walking {

// The most folders one walker keeps open at once.
constexpr int kMaxBudget = 64;

// Entries of a listing its walker states alone before handing shares of the
// rest to idle walkers. Below about 2,000 entries a share's open, identity
// check and hand-over cost more than the idle walkers win.
constexpr std::size_t kSharedListingAfter = 2048;

// A folder handed over through a job's queue.
struct Item {
  std::string relative;  // below the job's root; empty for the root itself
  FolderIdentity identity;
  // Empty: list the folder and walk it. Otherwise a share of its listing:
  // names, each followed by '\0', to state in it (and walk below) instead.
  std::string names;
};

// One call of sumBelow; lives on its caller's stack until done. Every field but
// the immutable ones, `queued` and `linked` is guarded by the pool's lock.
struct Job {
  std::string root;
  FolderIdentity identity;
  std::deque<Item> queue;
  std::atomic<std::size_t> queued{0};  // queue.size(), readable without the lock
  std::atomic<unsigned> sharesOut{0};  // shares of listings queued or being stated
  std::size_t outstanding = 1;         // items queued or being walked
  std::size_t holders = 0;             // walkers holding the root open
  std::int64_t bytes = 0;
  LinkedFiles linked;  // guarded by its own lock
  bool hadErrors = false;
  bool done = false;
  std::condition_variable finished;
  WalkerPool::Batch::Jobs* batch = nullptr;  // the batch it was queued by, if any

  // A job for the tree below folder, which must be the one identity names.
  void start(const std::filesystem::path& folder, FolderIdentity id) {
    root = folder.string();
    identity = id;
    queue.push_back({std::string(), id, std::string()});
    queued.store(1, std::memory_order_relaxed);
  }
};

// What a finished job adds up to.
inline WalkerPool::Total totalOf(const Job& job) {
  const auto [inside, shared] = job.linked.bytesInsideAndShared();
  return {saturatingAdd(job.bytes, inside), job.hadErrors, shared};
}

}  // namespace walking

struct WalkerPool::State {
  std::mutex lock;
  std::condition_variable work;
  std::vector<walking::Job*> jobs;  // with items queued or being walked, oldest first
  std::atomic<unsigned> hungry{0};
  bool stopping = false;

  // Walkers [0, allowed()) may take work: `base` of them, and one more for each
  // that lately blocked on the disk. The others wait on their own condition.
  unsigned base = 0;
  unsigned most = 0;  // walkers started (or meant to be)
  std::atomic<unsigned> blocked{0};
  std::atomic<unsigned> peak{0};                                 // the most allowed at once
  std::atomic<std::size_t> listingShares{0};                     // handed out so far
  std::vector<std::unique_ptr<std::condition_variable>> parked;  // one per walker
  unsigned allowed() const { return std::min(most, base + blocked.load(std::memory_order_relaxed)); }

  int budget = 0;
  std::size_t sharedListingAfter = walking::kSharedListingAfter;
  bool wantPrivateTables = true;
  bool callersWalk = false;  // no walker threads: every caller walks alone
  unsigned started = 0;
  unsigned privateTables = 0;
  std::condition_variable startup;
  std::vector<std::thread> threads;  // guarded by the lock once the pool is up
  // The walkers beyond `base` are started by the first walker that blocks,
  // while it would wait anyway: a walk that never waits on the disk never
  // pays for them.
  bool extrasClaimed = false;

  void startExtraWalkers();
};

// The jobs of one batch, oldest first. Guarded by the pool's lock.
struct WalkerPool::Batch::Jobs {
  std::deque<walking::Job> all;  // a deque: a job stays where it is while more are added
  std::size_t fed = 0;           // jobs [0, fed) were given to the pool
  std::size_t running = 0;       // given and not done
  std::size_t unfinished = 0;
  std::size_t mostAtOnce = 0;  // 0: twice the walkers
  std::condition_variable finished;

  // Gives the pool jobs until `most` of this batch are in it, so that walkers
  // looking for work choose among a few jobs, not among every one queued.
  void feed(WalkerPool::State& pool) {
    const std::size_t most = mostAtOnce > 0 ? mostAtOnce : 2 * std::max<std::size_t>(pool.most, 1);
    while (running < most && fed < all.size()) {
      pool.jobs.push_back(&all[fed++]);
      ++running;
      pool.work.notify_one();
    }
  }
};

namespace walking {

// A walker's loop on the calling thread, walker `index` of the pool: takes
// jobs' items until the pool stops.
void runWalker(WalkerPool::State& pool, unsigned index);

// Walks a job no walker thread knows of, alone on the calling thread.
void walkAlone(WalkerPool::State& pool, Job& job);

}  // namespace walking
}  // namespace vorn
