// How one walker walks (walker_pool.cpp tells how the pool runs them).
//
// A measurement is a job: the root folder, its identity, and a queue of
// folders still to walk, each named by its path relative to the root. A walker
// that takes a folder from the queue opens it below its own descriptor of the
// root and walks everything under it depth first. It holds the folders on its
// way down as open descriptors and reads each listing in one go: every entry is
// stat'ed relative to its folder's descriptor (no path is resolved more than
// once), its allocated blocks are added, and only the names of sub-folders are
// kept until the walker goes down into them. Memory thus follows the frontier
// of the walk, never the number of entries.
//
// Only a few descriptors stay open per walker: when the way down is longer
// than the budget, the shallowest folders held are closed, and reopened on the
// way back up through "../.." from the deepest one, checking device and inode
// (failing that, by walking down again by name from the folder the walk began
// at). Depth is bounded by memory only, not by PATH_MAX nor by the descriptor
// limit.
//
// A walker that runs dry says so; busy walkers then hand over half the
// sub-folders of their shallowest unfinished folder, by path relative to the
// root, to their job's queue, where any walker may take them (work stealing).
// They do so after each folder they open, and every few entries of a long
// listing, whose sub-folders met so far are then unfinished too.
// A folder whose relative path would not fit in PATH_MAX is never handed over:
// it stays with the walker that holds its parent.
//
// One folder of very many entries (a thumbnail cache of 200,000 files) would
// leave every walker but one idle: stating its entries is nearly all of its
// cost, and nothing else is there to share. So once a listing has passed a
// threshold, the walker reading it hands the names it reads next, a share at a
// time, to the job's queue while some walker may take one, and states them
// itself when none may. A walker that takes a share opens the folder below its
// own descriptor of the root (descriptors mean nothing across private tables),
// checks that it is still the folder that was listed, and states the names
// relative to it, walking the sub-folders among them as its own. Every name is
// stated exactly once, by whoever holds it, so the sums stay exact; hard-linked
// files are noted as anywhere else.
//
// A file with several hard links frees its blocks only when every link goes,
// so it counts once, and only when all of its links lie in the tree. Its
// blocks are therefore not added where it is found: each walker notes such
// files (device, inode, links, blocks) as it meets them, and hands its notes
// to the job with its total. When the walk is over, a file whose links were
// all met counts once. Only files with more than one link are noted, so an
// ordinary tree pays nothing for this.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor_table.hpp"
#include "platform/fast_paths.hpp"
#include "platform/folder_entries.hpp"
#include "platform/folder_identity.hpp"
#include "platform/open_beneath.hpp"
#include "platform/system_calls.hpp"
#include "platform/thread_waits.hpp"
#include "platform/unique_fd.hpp"
#include "platform/walker_pool_state.hpp"
#include "util/saturating.hpp"

#if VORN_LINUX_FAST_PATHS
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#endif

namespace vorn::walking {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
#if VORN_LINUX_FAST_PATHS
constexpr std::size_t kListingBufferSize = 64 * 1024;
#endif
// "../" repeated this many times stays well inside PATH_MAX.
constexpr std::size_t kDotDotsPerOpen = 1000;
// Sub-folder entries a frame keeps room for between walks.
constexpr std::size_t kKeptChildren = 4096;
// While a long listing is read, idle walkers are offered its sub-folders met so
// far after every this many entries, rather than only once it is read whole.
constexpr std::size_t kEntriesBetweenOffers = 32;
// The names in one share of a long listing, and the most entries of one
// gathered to be sorted by inode before they are stated.
constexpr std::size_t kNamesPerShare = 256;
constexpr std::size_t kMostInWindow = 16384;
// Folders are handed over only while their relative path is this short: the
// taker resolves it one component at a time, and a deep folder seldom holds
// much. Leaves room for a last name within PATH_MAX.
constexpr std::size_t kShareablePathLength = 1024;
static_assert(kShareablePathLength + 1 + NAME_MAX < PATH_MAX);

using Clock = StepWaits::Clock;
// How long a walker counts as blocked after a step that blocked.
constexpr auto kBlockedWindow = std::chrono::milliseconds(2);

// One walker's loop and everything it holds. Only its own thread ever touches
// a Walker, so nothing here is locked but the exchange with the pool.
class Walker {
 public:
  Walker(WalkerPool::State& pool, unsigned index) : pool_(pool), index_(index) {
#if VORN_LINUX_FAST_PATHS
    buffer_ = std::make_unique<char[]>(kListingBufferSize);
#endif
  }
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  void run() {
    // started and privateTables count every walker thread ever started.
    const bool isPrivate = pool_.wantPrivateTables && usePrivateDescriptorTable();
    {
      std::lock_guard lock(pool_.lock);
      adaptive_ = pool_.most > pool_.base;
      ++pool_.started;
      if (isPrivate) ++pool_.privateTables;
    }
    pool_.startup.notify_all();
    Job* job = nullptr;
    Item item;
    while (take(job, item)) {
      if (job->search != nullptr) {
        visitCaught(*job, item);
        finishVisit(*job);
        continue;
      }
      bytes_ = 0;
      errors_ = false;
      linked_.clear();
      walkCaught(*job, item);
      finish(*job);
    }
    setBlocked(false);
  }

  // Walks a job no walker thread knows of, alone on the calling thread.
  void walkAlone(Job& job) {
    const Item item = std::move(job.queue.front());
    job.queue.pop_front();
    budget_ = pool_.budget;
    walkCaught(job, item);
    std::lock_guard lock(pool_.lock);
    job.bytes = bytes_;
    job.hadErrors = errors_;
    job.outstanding = 0;
    releaseRoot();
  }

  // Visits a search's tree no walker thread knows of, alone on the calling
  // thread; the search's lock is the pool's, as when walkers visit.
  void searchAlone(Job& job) {
    for (;;) {
      Item item;
      {
        const std::lock_guard lock(pool_.lock);
        if (job.queue.empty()) {
          releaseRoot();
          completeIfDone(job);  // also when the root never opened
          return;
        }
        item = std::move(job.queue.back());
        job.queue.pop_back();
      }
      visitCaught(job, item);
      const std::lock_guard lock(pool_.lock);
      queueEntered(job);
      --job.outstanding;
    }
  }

 private:
  struct Child {
    FolderIdentity identity;
    std::uint32_t nameAt = 0;
    std::uint16_t nameLength = 0;
    bool oneBlock = false;  // the folder's listing takes one block of its file system
  };
  static_assert(NAME_MAX < 65536);
  struct Frame {
    int fd = -1;
    bool owned = false;       // false: the job's root, which the walker keeps
    bool readsWhole = false;  // a read of its listing that stops short is all of it (see readsWhole())
    FolderIdentity identity;
    std::size_t pathLength = 0;  // of path_ while this folder is the deepest
    std::vector<Child> children;
    std::string names;  // the children's names, each followed by '\0'
    std::size_t next = 0;
    bool unfinished() const { return next < children.size(); }
    const char* name(const Child& c) const { return names.data() + c.nameAt; }
  };

  // Waits for an item, preferring the job whose root is already open. The
  // root of another job is let go first, and so is any root before sleeping.
  bool take(Job*& job, Item& item) {
    std::unique_lock lock = lockPool();
    bool idle = false;  // the last wait lasted the whole linger
    for (;;) {
      if (pool_.stopping) {
        releaseRoot();
        return false;
      }
      if (index_ >= pool_.allowed()) {
        releaseRoot();
        setBlockedLocked(false);
        // Woken for work it may no longer take: the wake-up goes on to a
        // walker that may.
        if (std::any_of(pool_.jobs.begin(), pool_.jobs.end(), [](const Job* j) { return !j->queue.empty(); })) {
          pool_.work.notify_one();
        }
        if (idle) return endIdle();
        waited();
        idle = !waitForWork(*pool_.parked[index_], lock);
        continue;
      }
      Job* found = nullptr;
      for (Job* j : pool_.jobs) {
        if (j->queue.empty() || (j->search != nullptr && !j->search->hasRoom())) continue;
        if (found == nullptr || j == rootJob_) found = j;
        if (j == rootJob_) break;
      }
      if (found != nullptr) {
        if (rootJob_ != found) releaseRoot();
        if (found->search != nullptr) {
          ++found->search->visiting;
          item = std::move(found->queue.back());  // depth first
          found->queue.pop_back();
        } else {
          item = std::move(found->queue.front());
          found->queue.pop_front();
        }
        found->queued.fetch_sub(1, std::memory_order_relaxed);
        job = found;
        budget_ = pool_.budget;
        return true;
      }
      if (rootJob_ != nullptr) {
        releaseRoot();
        continue;
      }
      if (idle) return endIdle();
      pool_.hungry.fetch_add(1, std::memory_order_relaxed);
      waited();
      idle = !waitForWork(pool_.work, lock);
      pool_.hungry.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  // Pool lock held. False when the pool's linger passed without a wake-up.
  bool waitForWork(std::condition_variable& wake, std::unique_lock<std::mutex>& lock) {
    if (pool_.linger.count() == 0) {
      wake.wait(lock);
      return true;
    }
    return wake.wait_for(lock, pool_.linger) == std::cv_status::no_timeout;
  }

  // Pool lock held, no root held and nothing queued that this walker may
  // take: its thread leaves the pool's threads and ends, without taking the
  // lock again. Work added later starts the walker anew.
  bool endIdle() {
    setBlockedLocked(false);
    pool_.running[index_] = 0;
    --pool_.runningCount;
    const auto self = std::find_if(pool_.threads.begin(), pool_.threads.end(),
                                   [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
    if (self != pool_.threads.end()) {
      pool_.retired.push_back(std::move(*self));
      pool_.threads.erase(self);
    }
    return false;
  }

  void finish(Job& job) {
    const std::unique_lock lock = lockPool();
    job.bytes = saturatingAdd(job.bytes, bytes_);
    job.hadErrors = job.hadErrors || errors_;
    --job.outstanding;
    if (rootJob_ == &job && job.outstanding == 0) releaseRoot();
    completeIfDone(job);
  }

  // A job is over when no item is left and no walker still holds its root:
  // its caller then returns with nothing of the walk left open. Pool lock held.
  void completeIfDone(Job& job) {
    if (job.outstanding > 0 || job.holders > 0 || job.done) return;
    std::erase(pool_.jobs, &job);
    job.done = true;
    // Under the lock: the caller cannot return (and free job) before we let go.
    if (job.search != nullptr) {
      if (--job.search->unfinished == 0) job.search->finished.notify_all();
      return;
    }
    if (job.batch == nullptr) {
      job.finished.notify_all();
      return;
    }
    auto& batch = *job.batch;
    --batch.running;
    --batch.unfinished;
    batch.feed(pool_);
    if (batch.unfinished == 0) batch.finished.notify_all();
  }

  // Opens the job's root, which must still be the folder its caller saw.
  bool holdRoot(Job& job) {
    if (rootJob_ == &job) return true;
    const int fd = sys::open(job.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    if (identityOf(fd) != job.identity) {
      ::close(fd);
      return false;
    }
    const std::unique_lock lock = lockPool();
    ++job.holders;  // alive: the item being walked keeps it outstanding
    rootJob_ = &job;
    rootFd_ = fd;
    return true;
  }

  // Pool lock held.
  void releaseRoot() {
    if (rootJob_ == nullptr) return;
    ::close(rootFd_);
    Job& job = *rootJob_;
    rootJob_ = nullptr;
    rootFd_ = -1;
    --job.holders;
    completeIfDone(job);
  }

  Frame& frameAt(std::size_t depth) {
    if (depth == frames_.size()) frames_.emplace_back();
    return frames_[depth];
  }

  // walk() and the hand-over of its hard links, where a failure (no memory
  // left for a listing, say) is the job's error: the walker lets go of what
  // it held and goes on with the next item, its caller learns of a lower
  // bound, and nothing ends the process.
  void walkCaught(Job& job, const Item& item) noexcept {
    try {
      walk(job, item);
      job.linked.add(linked_);
    } catch (...) {
      for (std::size_t j = 0; j < frames_.size(); ++j) {
        Frame& f = frames_[j];
        if (f.owned && f.fd >= 0) ::close(f.fd);
        f.fd = -1;
      }
      depth_ = 0;
      errors_ = true;
    }
  }

  // One folder of a search: opened, visited, closed. What the visit entered
  // is kept in entered_ until finishVisit queues it. A visit that throws
  // ends the search (see dropSearch).
  void visitCaught(Job& job, const Item& item) noexcept {
    entered_.clear();
    try {
      visit(job, item);
    } catch (...) {
      entered_.clear();
      const std::unique_lock lock = lockPool();
      dropSearch(*job.search, std::current_exception());
    }
  }

  void visit(Job& job, const Item& item) {
    if (!holdRoot(job)) return;
    const Clock::time_point start = adaptive_ ? Clock::now() : Clock::time_point();
    const bool owned = !item.relative.empty();
    const UniqueFd opened(owned ? openBeneath(rootFd_, item.relative) : -1);
    const int fd = owned ? opened.get() : rootFd_;
    if (fd < 0) {
      listed_ = 0;
      stepDone(start);
      return;
    }
    Visit folder(*this, job, item, fd, start);
    job.search->visit(folder);
  }

  // What a visit sees of its folder.
  class Visit final : public SearchedFolder {
   public:
    Visit(Walker& walker, const Job& job, const Item& item, int fd, Clock::time_point start)
        : walker_(walker), job_(job), item_(item), fd_(fd), start_(start) {}
    int fd() const override { return fd_; }
    std::size_t root() const override { return job_.tree; }
    const std::string& relative() const override { return item_.relative; }
    const std::shared_ptr<const void>& context() const override { return item_.context; }
    void listed(std::size_t entries) override {
      walker_.listed_ = entries;
      walker_.stepDone(start_);
    }
    void enter(std::string relative, std::shared_ptr<const void> context) override {
      walker_.entered_.push_back({std::move(relative), {}, std::string(), std::move(context)});
    }

   private:
    Walker& walker_;
    const Job& job_;
    const Item& item_;
    const int fd_;
    const Clock::time_point start_;
  };

  // After a visit: queues what it entered, and lets the job end when nothing is left.
  void finishVisit(Job& job) {
    std::size_t wake = 0;
    {
      const std::unique_lock lock = lockPool();
      wake = std::min<std::size_t>(entered_.empty() ? 0 : entered_.size() - 1,
                                   pool_.hungry.load(std::memory_order_relaxed));
      queueEntered(job);
      --job.search->visiting;
      --job.outstanding;
      // Not kept for the next visit: a walker that goes on to other work
      // (or waits for the lock) would hold it for nothing, and many walkers
      // each holding one fill a shared descriptor table.
      releaseRoot();
      completeIfDone(job);
    }
    // This walker takes one of them itself.
    for (std::size_t k = 0; k < wake; ++k) pool_.work.notify_one();
  }

  // Pool lock held. Nothing is queued once the search has failed.
  void queueEntered(Job& job) {
    if (job.search->failure) entered_.clear();
    for (Item& it : entered_) job.queue.push_back(std::move(it));
    job.queued.fetch_add(entered_.size(), std::memory_order_relaxed);
    job.outstanding += entered_.size();
    entered_.clear();
  }

  // Pool lock held. Ends a search that a visit failed in: keeps the first
  // failure for its caller, and drops every folder not yet visited.
  void dropSearch(WalkerPool::Search::Jobs& search, std::exception_ptr failure) {
    if (!search.failure) search.failure = std::move(failure);
    for (Job& j : search.all) {
      j.outstanding -= j.queue.size();
      j.queue.clear();
      j.queued.store(0, std::memory_order_relaxed);
      completeIfDone(j);
    }
  }

  void walk(Job& job, const Item& item) {
    // A share counts as out until its names are stated or it fails.
    struct ShareOut {
      std::atomic<unsigned>* count;
      void done() {
        if (count != nullptr) count->fetch_sub(1, std::memory_order_relaxed);
        count = nullptr;
      }
      ~ShareOut() { done(); }
    } out{item.names.empty() ? nullptr : &job.sharesOut};
    if (!holdRoot(job)) {
      errors_ = true;
      return;
    }
    Frame& top = frameAt(0);
    top.owned = !item.relative.empty();
    top.readsWhole = false;
    top.identity = item.identity;
    const Clock::time_point start = adaptive_ ? Clock::now() : Clock::time_point();
    if (top.owned) {
      top.fd = openBeneath(rootFd_, item.relative);
      if (top.fd < 0) {
        errors_ = errors_ || errno != ENOENT;  // a folder that went away holds nothing
        return;
      }
      if (identityOf(top.fd) != item.identity) {
        ::close(top.fd);
        top.fd = -1;
        errors_ = true;  // replaced since it was listed: its content was never seen
        return;
      }
    } else {
      top.fd = rootFd_;
    }
    path_ = item.relative;
    top.pathLength = path_.size();
    depth_ = 0;
    lowestOpen_ = 1;
    shareFrom_ = 0;
    open_ = top.owned ? 1 : 0;
    if (item.names.empty()) {
      if (!list(job, top)) errors_ = true;
    } else {
      top.children.clear();
      top.names.clear();
      top.next = 0;
      listed_ = stateNames(top, item.names);
      out.done();
    }
    stepDone(start);
    for (;;) {
      Frame& f = frames_[depth_];
      if (f.unfinished()) {
        descend(job, f.children[f.next++]);
      } else if (!ascend()) {
        return;
      }
    }
  }

  // Whether a read of the listing of folder fd, on the file system of device
  // and of one block (the caller knows), that returns less than the buffer
  // holds is the whole listing, so that the read that would only say "no
  // more" is left out: a system call for every folder, about a twentieth of a
  // warm walk here. ext4 reads such a folder's one block whole, and fills a
  // read until the listing or the room ends; a failure to read the block
  // fails the read that would hand over its first entries, so nothing goes
  // missing unseen. Other file systems may stop short (FUSE's hand over what
  // their server sent), or fail part way after handing over entries, and
  // keep the last read. Told once per device in a row.
  bool readsWhole([[maybe_unused]] std::uint64_t device, [[maybe_unused]] int fd) {
#if VORN_LINUX_FAST_PATHS
    if (wholeReadsDevice_ != device) {
      struct statfs fs {};
      wholeReadsDevice_ = device;
      wholeReads_ = ::fstatfs(fd, &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC;
    }
    return wholeReads_;
#else
    return false;
#endif
  }

  // Opens a sub-folder of the deepest folder and lists it.
  void descend(Job& job, const Child child) {
    const Clock::time_point start = adaptive_ ? Clock::now() : Clock::time_point();
    int fd = -1;
    for (;;) {
      fd = sys::openat(frames_[depth_].fd, frames_[depth_].name(child), kFolderFlags);
      if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || !closeShallowest()) break;
    }
    if (fd < 0) {
      errors_ = errors_ || errno != ENOENT;
      listed_ = 0;
      stepDone(start);
      return;
    }
    Frame& f = frameAt(depth_ + 1);
    const Frame& parent = frames_[depth_];
    if (!path_.empty()) path_ += '/';
    path_.append(parent.name(child), child.nameLength);
    ++depth_;
    f.fd = fd;
    f.owned = true;
    f.readsWhole = child.oneBlock && readsWhole(child.identity.device, fd);
    f.identity = child.identity;
    f.pathLength = path_.size();
    ++open_;
    while (open_ > budget_ && closeShallowest()) {
    }
    if (!list(job, f)) errors_ = true;
    stepDone(start);
    share(job);
  }

  // Closes the shallowest folder held besides the first and the deepest.
  bool closeShallowest() {
    if (lowestOpen_ >= depth_) return false;
    Frame& f = frames_[lowestOpen_++];
    ::close(f.fd);
    f.fd = -1;
    --open_;
    return true;
  }

  // Goes back up to the deepest folder with sub-folders left, reopening it if
  // it was closed; false when the walk is over.
  bool ascend() {
    for (std::size_t j = depth_; j-- > 0;) {
      Frame& f = frames_[j];
      if (!f.unfinished()) continue;
      if (f.fd < 0 && !reopen(j)) {
        errors_ = true;  // the rest of this folder can no longer be reached
        f.next = f.children.size();
        continue;
      }
      popTo(j);
      return true;
    }
    for (std::size_t j = 0; j <= depth_; ++j) {
      Frame& f = frames_[j];
      if (f.owned && f.fd >= 0) ::close(f.fd);
      f.fd = -1;
    }
    // A walker keeps its frames for the next walk, but not the room that one
    // huge folder took.
    for (Frame& f : frames_) {
      if (f.children.capacity() > kKeptChildren) {
        std::vector<Child>().swap(f.children);
        std::string().swap(f.names);
      }
    }
    return false;
  }

  void popTo(std::size_t j) {
    for (std::size_t k = j + 1; k <= depth_; ++k) {
      if (frames_[k].fd >= 0) {
        ::close(frames_[k].fd);
        frames_[k].fd = -1;
        --open_;
      }
    }
    depth_ = j;
    lowestOpen_ = j == 0 ? 1 : std::min(lowestOpen_, j);
    path_.resize(frames_[j].pathLength);
  }

  // Reopens closed folder j from the deepest one through "..", or else by name
  // from the first folder of the walk; either way it must still be the folder
  // that was listed.
  bool reopen(std::size_t j) {
    Frame& target = frames_[j];
    for (std::size_t k = lowestOpen_; k < depth_; ++k) {  // no longer needed, whatever happens
      if (frames_[k].fd >= 0) {
        ::close(frames_[k].fd);
        frames_[k].fd = -1;
        --open_;
      }
    }
    int at = frames_[depth_].fd;
    for (std::size_t up = depth_ - j; up > 0 && at >= 0;) {
      const std::size_t n = std::min(up, kDotDotsPerOpen);
      std::string dots;
      dots.reserve(n * 3);
      for (std::size_t i = 0; i < n; ++i) dots += "../";
      const int fd = sys::openat(at, dots.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
      if (at != frames_[depth_].fd) ::close(at);
      at = fd;
      up -= n;
    }
    if (at >= 0 && identityOf(at) == target.identity) return adopt(target, at);
    if (at >= 0) ::close(at);
    at = frames_[0].fd;
    for (std::size_t k = 1; k <= j && at >= 0; ++k) {
      const std::size_t begin = frames_[k - 1].pathLength + (frames_[k - 1].pathLength > 0 ? 1 : 0);
      const std::string name = path_.substr(begin, frames_[k].pathLength - begin);
      const int fd = sys::openat(at, name.c_str(), kFolderFlags);
      if (at != frames_[0].fd) ::close(at);
      at = fd;
    }
    if (at >= 0 && identityOf(at) == target.identity) return adopt(target, at);
    if (at >= 0) ::close(at);
    return false;
  }

  bool adopt(Frame& f, int fd) {
    f.fd = fd;
    ++open_;
    return true;
  }

  // Reads a folder's whole listing, adding each entry's allocation and keeping
  // its sub-folders; false when the folder could not be read (to its end).
  // A large folder takes long to list, above all when every entry's stat
  // waits for the disk (a cold folder of 4,000 entries: about 80 ms here), and
  // the walkers with nothing to do would wait for all of it; they are offered
  // the sub-folders met so far as the listing goes on, and past the threshold
  // shares of the names still to state.
  bool list(Job& job, Frame& f) {
    f.children.clear();
    f.names.clear();
    f.next = 0;
    listed_ = 0;
    std::size_t untilOffer = kEntriesBetweenOffers;
    // Past the threshold, entries gather in a window that is then stated in
    // the order of their inode numbers, a share at a time, each share going
    // out while walkers may take it. With a cold cache that order reads the
    // inode table front to back, a few blocks per share and the rest ahead of
    // time, where the listing's own (hashed) order would read a block for
    // nearly every entry. The window grows with the listing, so the first
    // shares go out soon.
    const bool mayHandOut = f.pathLength <= kShareablePathLength;
    window_.clear();
    windowNames_.clear();
    const auto flush = [&] {
      std::sort(window_.begin(), window_.end());
      for (std::size_t at = 0; at < window_.size(); at += kNamesPerShare) {
        const std::size_t end = std::min(window_.size(), at + kNamesPerShare);
        if (shareWouldBeTaken(job)) {
          std::string names;
          for (std::size_t k = at; k < end; ++k) names.append(windowNames_.data() + window_[k].second).push_back('\0');
          handOut(job, f, names);
        } else {
          for (std::size_t k = at; k < end; ++k) state(f, windowNames_.data() + window_[k].second);
        }
      }
      window_.clear();
      windowNames_.clear();
    };
    const auto listedOne = [&](const char* name, std::uint64_t inode) {
      ++listed_;
      if (--untilOffer == 0) {
        untilOffer = kEntriesBetweenOffers;
        share(job);
      }
      if (!mayHandOut || listed_ <= pool_.sharedListingAfter) {
        state(f, name);
        return;
      }
      window_.emplace_back(inode, static_cast<std::uint32_t>(windowNames_.size()));
      windowNames_.append(name).push_back('\0');
      if (window_.size() >= std::min(kMostInWindow, std::max(pool_.sharedListingAfter, listed_ / 2))) flush();
    };
    const auto ended = [&](bool complete) {
      flush();
      if (window_.capacity() > kNamesPerShare) {  // the room one huge folder took goes back
        decltype(window_)().swap(window_);
        std::string().swap(windowNames_);
      }
      return complete;
    };
#if VORN_LINUX_FAST_PATHS
    for (;;) {
      const ssize_t n = sys::getdents64(f.fd, buffer_.get(), kListingBufferSize);
      if (n == 0) return ended(true);
      if (n < 0) return ended(false);
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer_.get() + at);
        at += entry->d_reclen;
        if (!isDotOrDotDot(entry->d_name)) listedOne(entry->d_name, entry->d_ino);
      }
      // What the listing had left would have fitted: there was none.
      if (f.readsWhole && static_cast<std::size_t>(n) + sizeof(dirent64) <= kListingBufferSize) return ended(true);
    }
#else
    // A full table gives up held folders for the listing's copy of the
    // descriptor, as opening one does. The portable listing says no inode:
    // the window keeps the listing's order.
    return ended(forEachEntry(
        f.fd, [&](const char* name, unsigned char) { listedOne(name, 0); }, [&] { return closeShallowest(); }));
#endif
  }

  // States one entry of folder f: adds its allocation and keeps it when it is
  // a sub-folder. An entry gone or unreadable adds nothing.
  void state(Frame& f, const char* name) {
#if VORN_LINUX_FAST_PATHS
    struct statx sx {};
    if (sys::statx(f.fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_SIZE | STATX_BLOCKS | STATX_INO | STATX_NLINK, &sx) != 0) {
      return;
    }
    if ((sx.stx_mask & STATX_BLOCKS) == 0) sx.stx_blocks = 0;
    const FolderIdentity id{static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino};
    const bool folder = (sx.stx_mask & STATX_TYPE) != 0 && S_ISDIR(sx.stx_mode);
    const bool linked = !folder && (sx.stx_mask & STATX_NLINK) != 0 && sx.stx_nlink > 1;
    add(id, linked ? sx.stx_nlink : 1, sx.stx_blocks);
    if (folder) keep(f, name, id, (sx.stx_mask & STATX_SIZE) != 0 && sx.stx_size <= sx.stx_blksize);
#else
    struct stat st {};
    if (sys::fstatat(f.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    const FolderIdentity id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    const bool folder = S_ISDIR(st.st_mode);
    add(id, !folder && st.st_nlink > 1 ? static_cast<std::uint64_t>(st.st_nlink) : 1,
        static_cast<std::uint64_t>(st.st_blocks));
    if (folder) keep(f, name, id, false);
#endif
  }

  // States the names of a share of f's listing (each followed by '\0'), as
  // listing it would have; returns how many.
  std::size_t stateNames(Frame& f, const std::string& names) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < names.size(); ++count) {
      const char* name = names.data() + at;
      at += std::strlen(name) + 1;
      state(f, name);
    }
    return count;
  }

  // Whether to hand out the next share rather than state it here: while
  // fewer are out than walkers may take work, so that each that finishes one
  // finds the next waiting; beyond that the share would only wait in the queue.
  bool shareWouldBeTaken(const Job& job) const {
    return !pool_.callersWalk && job.sharesOut.load(std::memory_order_relaxed) < pool_.allowed();
  }

  // Queues a share of the deepest folder's listing for any walker, and
  // empties names.
  void handOut(Job& job, const Frame& f, std::string& names) {
    Item item{path_.substr(0, f.pathLength), f.identity, std::move(names)};
    names.clear();
    job.sharesOut.fetch_add(1, std::memory_order_relaxed);
    {
      const std::unique_lock lock = lockPool();
      job.queue.push_back(std::move(item));
      job.queued.fetch_add(1, std::memory_order_relaxed);
      ++job.outstanding;
    }
    pool_.listingShares.fetch_add(1, std::memory_order_relaxed);
    pool_.work.notify_one();
  }

  // Counts an entry's blocks, or notes them when it is a file of several links.
  void add(const FolderIdentity& id, std::uint64_t links, std::uint64_t blocks) {
    const auto bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(blocks, INT64_MAX / 512)) * 512;
    if (links > 1) {
      linked_.push_back({id, links, bytes});
    } else {
      bytes_ = saturatingAdd(bytes_, bytes);
    }
  }

  static void keep(Frame& f, const char* name, FolderIdentity identity, bool oneBlock) {
    const std::size_t length = std::strlen(name);
    f.children.push_back(
        {identity, static_cast<std::uint32_t>(f.names.size()), static_cast<std::uint16_t>(length), oneBlock});
    f.names.append(name, length + 1);
  }

  // Hands over half the sub-folders left in the shallowest unfinished folder
  // when some walker is idle and the job's queue cannot feed it.
  void share(Job& job) {
    const unsigned hungry = pool_.hungry.load(std::memory_order_relaxed);
    if (hungry == 0 || job.queued.load(std::memory_order_relaxed) >= hungry) return;
    while (shareFrom_ < depth_ && !frames_[shareFrom_].unfinished()) ++shareFrom_;
    for (std::size_t j = shareFrom_; j <= depth_; ++j) {
      Frame& f = frames_[j];
      if (f.pathLength > kShareablePathLength) return;  // deeper folders have longer paths still
      const std::size_t left = f.children.size() - f.next;
      const std::size_t give = j == depth_ ? left / 2 : (left + 1) / 2;
      if (give == 0) continue;
      std::vector<Item> items;
      items.reserve(give);
      const std::string base = path_.substr(0, f.pathLength);
      for (std::size_t k = f.children.size() - give; k < f.children.size(); ++k) {
        const Child& c = f.children[k];
        std::string relative = base;
        if (!relative.empty()) relative += '/';
        relative.append(f.name(c), c.nameLength);
        items.push_back({std::move(relative), c.identity, std::string()});
      }
      f.children.resize(f.children.size() - give);
      {
        const std::unique_lock lock = lockPool();
        for (auto& it : items) job.queue.push_back(std::move(it));
        job.queued.fetch_add(give, std::memory_order_relaxed);
        job.outstanding += give;
      }
      if (give >= hungry) {
        pool_.work.notify_all();
      } else {
        for (std::size_t k = 0; k < give; ++k) pool_.work.notify_one();
      }
      return;
    }
  }

  // The pool's lock. A wait for it may be a context switch of this thread's
  // own, which must not pass for a wait on the disk.
  std::unique_lock<std::mutex> lockPool() {
    std::unique_lock lock(pool_.lock, std::try_to_lock);
    if (!lock.owns_lock()) {
      waited();
      lock.lock();
    }
    return lock;
  }

  // This thread is about to wait, or may have: its switch count so far says
  // nothing about the next step.
  void waited() { steps_.mayHaveWaited(); }

  // After a step: whether it waited for the disk (see StepWaits).
  void stepDone(Clock::time_point start) {
    if (!adaptive_) return;
    const Clock::time_point now = Clock::now();
    if (steps_.waited(start, listed_, now)) {
      blockedUntil_ = now + kBlockedWindow;
      setBlocked(true);
    }
    if (blocked_ && now >= blockedUntil_) setBlocked(false);
  }

  void setBlocked(bool blocked) {
    if (blocked == blocked_) return;
    {
      const std::unique_lock lock = lockPool();
      setBlockedLocked(blocked);
    }
    if (startsExtras_) {
      startsExtras_ = false;
      pool_.startExtraWalkers();
    }
  }

  // Pool lock held. One more walker blocked lets the next one waiting take work.
  void setBlockedLocked(bool blocked) {
    if (blocked == blocked_) return;
    blocked_ = blocked;
    if (!blocked) {
      pool_.blocked.fetch_sub(1, std::memory_order_relaxed);
      return;
    }
    const unsigned before = pool_.allowed();
    pool_.blocked.fetch_add(1, std::memory_order_relaxed);
    const unsigned after = pool_.allowed();
    const auto from = pool_.running.begin() + std::min(pool_.base, after);
    const bool extraEnded = std::any_of(from, pool_.running.begin() + after, [](char runs) { return runs == 0; });
    if (extraEnded && !pool_.extrasClaimed) {
      pool_.extrasClaimed = true;
      startsExtras_ = true;  // once the lock is let go
    }
    if (after > pool_.peak.load(std::memory_order_relaxed)) pool_.peak.store(after, std::memory_order_relaxed);
    for (unsigned i = before; i < after; ++i) pool_.parked[i]->notify_one();
  }

  WalkerPool::State& pool_;
  const unsigned index_;
  bool adaptive_ = false;  // whether walkers beyond the base may run
  bool blocked_ = false;   // counted in the pool's blocked walkers
  bool startsExtras_ = false;
  Clock::time_point blockedUntil_;
  StepWaits steps_;
  std::size_t listed_ = 0;                         // entries in the last listing
  std::optional<std::uint64_t> wholeReadsDevice_;  // the device readsWhole() was last told of
  bool wholeReads_ = false;
  int budget_ = kMaxBudget;
  Job* rootJob_ = nullptr;  // whose root rootFd_ is; counted in its holders
  int rootFd_ = -1;
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  std::size_t lowestOpen_ = 1;  // frames [lowestOpen_, depth_] and frame 0 are open
  std::size_t shareFrom_ = 0;   // frames above it have nothing left to hand over
  int open_ = 0;                // descriptors held by frames (the root not counted)
  std::string path_;            // of the deepest folder, relative to the root
  std::int64_t bytes_ = 0;
  std::vector<LinkedFile> linked_;  // files of several links met in this walk
  // A long listing's entries still to state: inode and offset of the name.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> window_;
  std::string windowNames_;
  std::vector<Item> entered_;  // what the visit at hand entered
  bool errors_ = false;
#if VORN_LINUX_FAST_PATHS
  std::unique_ptr<char[]> buffer_;
#endif
};

}  // namespace

void runWalker(WalkerPool::State& pool, unsigned index) { Walker(pool, index).run(); }

void walkAlone(WalkerPool::State& pool, Job& job) { Walker(pool, 0).walkAlone(job); }

void searchAlone(WalkerPool::State& pool, Job& job) { Walker(pool, 0).searchAlone(job); }

}  // namespace vorn::walking
