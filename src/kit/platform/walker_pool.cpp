#include "platform/walker_pool.hpp"

// How the pool runs its walkers (walker.cpp tells how one walks).
//
// On Linux every walker gives itself a descriptor table of its own
// (unshare(CLONE_FILES)) and closes the copies of the process's descriptors
// that came with it. Opening and closing folders then never contend on the
// process's one table, which otherwise takes most of the kernel's time once
// many walkers run. That is why folders are handed over by path and why every
// walker opens the root itself: a descriptor means nothing in another table,
// and nothing outside a walker can see or use a walker's descriptors. Where the
// system refuses, the walkers share the process's table and the budget shrinks
// to fit its limit.
//
// How many walk. With a warm cache a walk is all processor work in the
// kernel, and one walker per usable processor is fastest. With a cold cache
// every listing and stat waits for the disk, and a walker blocked on one read
// keeps only that one read in flight; the device takes far more at once. So
// the pool has more walkers than processors, but lets only as many take
// work as there are processors plus the running walkers that lately blocked.
// A walker tells that it blocked from its own count of voluntary context
// switches (getrusage), read only after a step (opening and listing one
// folder) that took longer than its entries take from memory (StepWaits);
// waits of its own on the pool are not counted. It
// counts as blocked for a short while after, so that a cold walk grows the
// pool to its full size and keeps it there, while a warm one never grows it;
// walkers beyond the number allowed stop taking work once their item is done.
// The walkers beyond one per processor are started only when a walker first
// blocks: starting a thread costs about half a millisecond of processor time
// here, which a warm walk should not pay for threads it never uses.
//
// Many measurements at once (a Batch) are jobs of their own, queued as they
// are added and given to the walkers a few at a time; no thread waits for
// each, so walkers always find the next folder already queued.

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/descriptor_table.hpp"
#include "platform/fast_paths.hpp"
#include "platform/usable_processors.hpp"
#include "platform/walker_pool_state.hpp"

namespace vorn {
namespace {

using walking::Job;
using walking::kMaxBudget;

// The most walkers a pool starts by default: this many per walker that runs
// while nothing blocks, and no more than kMostWalkers in all.
constexpr unsigned kWalkersPerProcessorWhenBlocked = 4;
constexpr unsigned kMostWalkers = 64;
// How long the shared pool's walkers wait for work before their threads end:
// long enough to carry one scan's measurements, short enough that a program
// that stays running keeps no idle walkers between its scans.
constexpr auto kSharedIdleLinger = std::chrono::seconds(3);
// Whether a walker can tell that it waited for the disk (see StepWaits).
constexpr bool kAdaptive = VORN_LINUX_FAST_PATHS != 0;

}  // namespace

WalkerPool::WalkerPool(const WalkerPoolOptions& options) : state_(std::make_unique<State>()) {
  const unsigned base = options.callerWalks ? 0 : options.walkers > 0 ? options.walkers : usableProcessors();
  unsigned wanted = base;
  if (options.maxWalkers > 0) {
    wanted = std::max(base, options.maxWalkers);
  } else if (options.walkers == 0 && kAdaptive) {
    wanted = std::clamp(base * kWalkersPerProcessorWhenBlocked, base, std::max(base, kMostWalkers));
  }
  if (options.callerWalks) wanted = 0;
  state_->wantPrivateTables = options.privateDescriptorTables;
  state_->linger = options.idleLinger;
  state_->running.assign(wanted, 0);
  state_->base = base;
  state_->most = wanted;
  for (unsigned i = 0; i < wanted; ++i) state_->parked.push_back(std::make_unique<std::condition_variable>());
  std::unique_lock lock(state_->lock);
  // The walkers beyond the base start only when one blocks (startExtraWalkers).
  for (unsigned i = 0; i < base; ++i) {
    if (!state_->startWalker(i)) break;  // as many as the system gives; with none, callers walk alone
  }
  const auto count = static_cast<unsigned>(state_->threads.size());
  state_->callersWalk = count == 0;
  state_->most = count < base ? count : wanted;
  state_->base = std::min(base, count);
  state_->peak.store(state_->base, std::memory_order_relaxed);
  state_->startup.wait(lock, [&] { return state_->started == count; });
  // A private table holds little but the walker's own folders; a shared one
  // must leave most of the process's limit to everything else.
  const int limit = descriptorLimit();
  const bool allPrivate = count > 0 && state_->privateTables == count;
  const int fit = allPrivate ? limit / 2 : limit / 4 / static_cast<int>(std::max(state_->most, 1U));
  const int budget = options.descriptorBudget > 0 ? options.descriptorBudget : std::clamp(fit, 4, kMaxBudget);
  state_->budget = std::max(2, budget);
  if (options.sharedListingAfter > 0) state_->sharedListingAfter = options.sharedListingAfter;
}

bool WalkerPool::State::startWalker(unsigned index) {
  for (auto& ended : retired) ended.join();
  retired.clear();
  // Walkers take no asynchronous signals: one meant for the process goes to a
  // thread that expects it and never interrupts a walk. Faults still reach
  // their handlers.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) ::sigdelset(&all, fault);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  bool startedOne = true;
  try {
    threads.emplace_back([this, index] { walking::runWalker(*this, index); });
    running[index] = 1;
    ++runningCount;
  } catch (const std::system_error&) {
    startedOne = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return startedOne;
}

bool WalkerPool::State::wakeBase() {
  for (unsigned i = 0; i < base && !stopping; ++i) {
    if (running[i] == 0) startWalker(i);
  }
  return runningCount > 0;
}

void WalkerPool::State::startExtraWalkers() {
  std::unique_lock guard(lock);
  for (unsigned i = base; i < most && !stopping; ++i) {
    if (running[i] != 0) continue;
    if (!startWalker(i)) {
      most = i;  // the walkers there are must do
      break;
    }
  }
  // Extras that end idle are started again by the next walker that blocks.
  extrasClaimed = false;
}

WalkerPool::~WalkerPool() {
  {
    std::lock_guard lock(state_->lock);
    state_->stopping = true;
  }
  state_->work.notify_all();
  for (auto& c : state_->parked) c->notify_all();
  // A walker may still be starting others; each sees the stop when it takes work.
  for (;;) {
    std::thread walker;
    {
      std::lock_guard lock(state_->lock);
      if (state_->threads.empty()) break;
      walker = std::move(state_->threads.back());
      state_->threads.pop_back();
    }
    walker.join();
  }
  for (auto& ended : state_->retired) ended.join();
}

unsigned WalkerPool::walkers() const { return state_->base; }

unsigned WalkerPool::maxWalkers() const { return state_->most; }

unsigned WalkerPool::runningWalkers() const {
  const std::lock_guard lock(state_->lock);
  return state_->runningCount;
}

unsigned WalkerPool::peakWalkers() const { return state_->peak.load(std::memory_order_relaxed); }

std::size_t WalkerPool::listingShares() const { return state_->listingShares.load(std::memory_order_relaxed); }

bool WalkerPool::privateDescriptorTables() const {
  const std::lock_guard lock(state_->lock);
  return state_->started > 0 && state_->privateTables == state_->started;
}

WalkerPool::Total WalkerPool::sumBelow(const std::filesystem::path& folder, FolderIdentity identity) {
  Job job;
  job.start(folder, identity);
  if (state_->callersWalk) {
    walking::walkAlone(*state_, job);
  } else {
    std::unique_lock lock(state_->lock);
    if (!state_->wakeBase()) {
      lock.unlock();
      walking::walkAlone(*state_, job);
      return walking::totalOf(job);
    }
    state_->jobs.push_back(&job);
    state_->work.notify_one();
    job.finished.wait(lock, [&] { return job.done; });
  }
  return walking::totalOf(job);
}

WalkerPool::Batch::Batch(WalkerPool& pool, std::size_t mostAtOnce) : pool_(pool), jobs_(std::make_unique<Jobs>()) {
  jobs_->mostAtOnce = mostAtOnce;
}

WalkerPool::Batch::~Batch() { wait(); }

std::size_t WalkerPool::Batch::add(const std::filesystem::path& folder, FolderIdentity identity) {
  State& state = *pool_.state_;
  std::unique_lock lock(state.lock);
  Job& job = jobs_->all.emplace_back();
  const std::size_t ticket = jobs_->all.size() - 1;
  job.start(folder, identity);
  if (state.callersWalk || !state.wakeBase()) {
    lock.unlock();
    walking::walkAlone(state, job);
    return ticket;
  }
  job.batch = jobs_.get();
  ++jobs_->unfinished;
  jobs_->feed(state);
  return ticket;
}

std::vector<WalkerPool::Total> WalkerPool::Batch::wait() {
  std::unique_lock lock(pool_.state_->lock);
  jobs_->finished.wait(lock, [&] { return jobs_->unfinished == 0; });
  std::vector<Total> totals;
  totals.reserve(jobs_->all.size());
  for (const Job& job : jobs_->all) totals.push_back(walking::totalOf(job));
  return totals;
}

WalkerPool::Search::Search(WalkerPool& pool, std::function<void(SearchedFolder&)> visit, std::size_t mostAtOnce)
    : pool_(pool), jobs_(std::make_unique<Jobs>()) {
  jobs_->visit = std::move(visit);
  jobs_->mostAtOnce = mostAtOnce;
}

WalkerPool::Search::~Search() { finish(); }

void WalkerPool::Search::add(const std::filesystem::path& folder, FolderIdentity identity,
                             std::shared_ptr<const void> context) {
  State& state = *pool_.state_;
  std::unique_lock lock(state.lock);
  Job& job = jobs_->all.emplace_back();
  job.tree = jobs_->all.size() - 1;
  job.search = jobs_.get();
  job.start(folder, identity, std::move(context));
  ++jobs_->unfinished;
  if (jobs_->failure) {  // a visit of an earlier tree has failed: nothing more is visited
    job.queue.clear();
    job.outstanding = 0;
    job.done = true;
    --jobs_->unfinished;
    return;
  }
  // Where callers walk alone, wait() visits the trees.
  if (state.callersWalk) return;
  if (!state.wakeBase()) {
    // No walker runs and none can be started: this caller visits the tree.
    lock.unlock();
    walking::searchAlone(state, job);
    return;
  }
  state.jobs.push_back(&job);
  state.work.notify_one();
}

void WalkerPool::Search::wait() {
  finish();
  if (jobs_->failure) std::rethrow_exception(std::exchange(jobs_->failure, nullptr));
}

void WalkerPool::Search::finish() {
  State& state = *pool_.state_;
  if (state.callersWalk) {
    for (Job& job : jobs_->all) {
      if (!job.done) walking::searchAlone(state, job);
    }
  }
  std::unique_lock lock(state.lock);
  jobs_->finished.wait(lock, [&] { return jobs_->unfinished == 0; });
}

namespace {

// The shared pool is guarded across fork. A child has none of the parent's
// walker threads, so it abandons the parent's pool (kept reachable, never
// destroyed); and since a child of a threaded process should not start
// threads, its callers then walk their trees themselves.
std::mutex sharedLock;
WalkerPool* sharedPool = nullptr;
std::vector<WalkerPool*>* abandonedPools = nullptr;

void lockShared() { sharedLock.lock(); }
void unlockShared() { sharedLock.unlock(); }
bool forkedChild = false;

void forgetSharedInChild() {
  forkedChild = true;
  if (sharedPool != nullptr) {
    if (abandonedPools == nullptr) abandonedPools = new std::vector<WalkerPool*>;
    abandonedPools->push_back(sharedPool);
    sharedPool = nullptr;
  }
  sharedLock.unlock();
}

}  // namespace

WalkerPool& WalkerPool::shared() {
  static const int registered = ::pthread_atfork(lockShared, unlockShared, forgetSharedInChild);
  (void)registered;
  std::lock_guard lock(sharedLock);
  if (sharedPool == nullptr) {
    WalkerPoolOptions options;
    options.callerWalks = forkedChild;
    options.idleLinger = kSharedIdleLinger;
    sharedPool = new WalkerPool(options);
  }
  return *sharedPool;
}

}  // namespace vorn
