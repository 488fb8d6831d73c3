#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_identity.hpp"

namespace vorn {

// One folder of a WalkerPool::Search, as its visit sees it.
class SearchedFolder {
 public:
  // The folder, open for listing and for openat; closed after the visit.
  virtual int fd() const = 0;
  // The tree it lies in: its root's index in the order the roots were added.
  virtual std::size_t root() const = 0;
  // Its path below the root ("/"-separated); empty for the root itself.
  virtual const std::string& relative() const = 0;
  // What the visit that entered it handed down (for a root, what it was
  // added with).
  virtual const std::shared_ptr<const void>& context() const = 0;
  // Says that the folder's listing is read, `entries` in all: the walker
  // tells from the time since it began to open the folder whether that
  // waited for the disk, and lets more walkers run while such steps do.
  virtual void listed(std::size_t entries) = 0;
  // Visits the sub-folder at `relative` below the root later, on any walker,
  // with `context`.
  virtual void enter(std::string relative, std::shared_ptr<const void> context) = 0;

 protected:
  ~SearchedFolder() = default;
};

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
  // How long a walker waits for work before its thread ends; the pool starts
  // it again when work comes. 0: walkers wait for as long as the pool lives.
  std::chrono::milliseconds idleLinger{0};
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

  // The process's pool, started on first use; never destroyed. Its walkers
  // end after a few seconds without work (a long-running program keeps no
  // idle threads between scans) and start again with the next measurement. In a forked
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

  // A search of folder trees on the walkers, for a caller that decides
  // folder by folder what to do and where to go on (the trees are not
  // summed). Every folder entered is visited once, on some walker, while
  // other walkers visit others and measure: a visit opens the folder below
  // its root (itself opened by path, following a link there, and checked to
  // be the folder its identity names) without following any link, calls
  // visit with it and closes it. A folder that cannot be opened is not
  // visited. Folders entered are taken last in, first out, so a search goes
  // depth first. The walkers' descriptors are their own (see walker_pool.cpp):
  // a visit must close what it opens, and a descriptor it is given means
  // nothing on another thread. The search must not outlive its pool; its
  // destructor waits for what is left.
  class Search {
   public:
    // At most mostAtOnce walkers visit at once; 0: as many as the pool lets
    // take work. visit may be called from several walkers at once.
    Search(WalkerPool& pool, std::function<void(SearchedFolder&)> visit, std::size_t mostAtOnce = 0);
    ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // Adds a tree, whose root folder is visited with `context`; its index
    // is the number of trees added before it.
    void add(const std::filesystem::path& folder, FolderIdentity identity, std::shared_ptr<const void> context);
    // Waits until every folder entered has been visited. A visit that threw
    // ends the search: the folders not yet visited are dropped, and its
    // exception is thrown here (only once).
    void wait();

    struct Jobs;  // defined beside the walkers

   private:
    // Waits for every folder entered to be visited (where callers walk
    // alone, visits them).
    void finish();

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
  // The walker threads running now (idle ones included).
  unsigned runningWalkers() const;
  // Whether every walker runs with a descriptor table of its own.
  bool privateDescriptorTables() const;

  struct State;  // the walkers' shared state, defined beside them

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vorn
