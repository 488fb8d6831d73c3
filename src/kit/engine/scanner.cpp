#include "engine/scanner.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "model/environment.hpp"
#include "platform/directory_sizer.hpp"
#include "platform/usable_processors.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn {
namespace {

// What the exception in flight says, for the user.
std::string reasonOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return L10n::t("scan.failed.unknown");
  }
}

// What one cleaner found, or why it found nothing.
struct Finding {
  std::vector<CleanTarget> targets;
  std::optional<std::string> problem;
};

// The targets one cleaner reports; a cleaner that throws reports none and
// its failure. A target that does not say why it was found is marked as its
// cleaner's, so every target explains itself, whoever produced it.
Finding runCleaner(const Cleaner* cleaner, HeldBack& heldBack) noexcept {
  if (cleaner == nullptr) return {};
  try {
    std::vector<CleanTarget> targets = cleaner->scanCountingHeldBack(heldBack);
    for (auto& t : targets) {
      if (t.origin().rule == TargetOrigin::Rule::unknown) {
        t = t.withOrigin({TargetOrigin::Rule::cleaner, cleaner->id(), {}, {}, {}, {}});
      }
    }
    return {std::move(targets), std::nullopt};
  } catch (...) {
    try {
      return {{}, L10n::t("scan.failed.cleaner", cleaner->name(), reasonOf(std::current_exception()))};
    } catch (...) {
      return {};  // out of memory even for the line that would say so
    }
  }
}

// The shared state of one scan. Threads take cleaners by index until none is
// left, so every cleaner starts as soon as a thread is free; if the system
// refuses some threads the ones that exist still run every cleaner.
class Gathering {
 public:
  Gathering(const CleanerList& cleaners, const ScanProgressCallback& onProgress)
      : cleaners_(cleaners), onProgress_(onProgress) {
    progress_.total = cleaners.size();
  }

  void work() noexcept {
    for (std::size_t i = next_++; i < cleaners_.size(); i = next_++) {
      HeldBack heldBack;
      Finding found = runCleaner(cleaners_[i].get(), heldBack);
      deliver(std::move(found), heldBack);
    }
  }

  // Tells the callback of a failure of the whole scan.
  void fail(const std::string& problem) noexcept {
    std::lock_guard lock(lock_);
    try {
      progress_.problems.push_back(problem);
      progress_.latest.reset();  // no cleaner's end is told here
      if (onProgress_) onProgress_(progress_);
    } catch (...) {
      // Nothing left to say it with.
    }
  }

  std::vector<CleanTarget> take() {
    std::lock_guard lock(lock_);
    return std::move(found_);
  }

  HeldBack heldBack() {
    std::lock_guard lock(lock_);
    return heldBack_;
  }

 private:
  void deliver(Finding finding, const HeldBack& heldBack) noexcept {
    std::vector<CleanTarget>& found = finding.targets;
    std::int64_t bytes = 0;
    for (const auto& t : found) bytes = saturatingAdd(bytes, t.sizeBytes());
    std::shared_ptr<const std::vector<CleanTarget>> latest;
    std::lock_guard lock(lock_);
    heldBack_.recentFolders += heldBack.recentFolders;
    try {
      // Copies share their data, so the observer's copy costs a few pointers a target.
      if (onProgress_) latest = std::make_shared<const std::vector<CleanTarget>>(found);
      found_.insert(found_.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
      if (finding.problem) progress_.problems.push_back(std::move(*finding.problem));
    } catch (...) {
      // Out of memory: this cleaner's list is lost (the insert had no effect).
      bytes = 0;
      latest.reset();
    }
    ++progress_.finished;
    progress_.bytesFound = saturatingAdd(progress_.bytesFound, bytes);
    progress_.latest = std::move(latest);
    if (!onProgress_) return;
    try {
      onProgress_(progress_);
    } catch (...) {
      // The observer's failure is not the scan's.
    }
  }

  const CleanerList& cleaners_;
  const ScanProgressCallback& onProgress_;
  std::atomic<std::size_t> next_{0};
  std::mutex lock_;
  std::vector<CleanTarget> found_;
  HeldBack heldBack_;
  ScanProgress progress_;
};

// Who names one standardised path: the smallest id, and whether any other id
// names it as well.
struct Owners {
  const std::string* smallest;
  bool otherIds = false;
};

}  // namespace

Scanner::Scanner(CleanerList cleaners, ScanProgressCallback onProgress)
    : cleaners_(std::move(cleaners)), onProgress_(std::move(onProgress)) {}

std::vector<CleanTarget> Scanner::scan(HeldBack* heldBack) const {
  std::optional<Gathering> gathering;
  try {
    gathering.emplace(cleaners_, onProgress_);
    {
      // Plain threads, not a task pool: a cleaner that blocks (on the disk,
      // or waiting on the sizer's own workers) then holds only its own thread.
      // Not one per cleaner, though: most cleaners of a scan find little and
      // take microseconds, while starting and ending a thread costs tens
      // of them, and ending one unmaps its stack on every processor the
      // process runs on; over a hundred of them were most of the processor
      // time of a scan that found nothing. Twice the processors keeps the
      // walkers fed with measurements while some cleaners wait.
      const std::size_t threads = std::min<std::size_t>(cleaners_.size(), std::max(8U, 2 * usableProcessors()));
      std::vector<std::jthread> helpers;
      try {
        if (threads > 1) helpers.reserve(threads - 1);
        for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back([&gathering] { gathering->work(); });
      } catch (...) {
        // Fewer threads than cleaners: those running take the rest.
      }
      gathering->work();
    }
    if (heldBack != nullptr) *heldBack = gathering->heldBack();
    return dedup(gathering->take());
  } catch (...) {
    // Said, never passed off as a scan that found nothing.
    if (gathering) {
      try {
        gathering->fail(L10n::t("scan.failed.whole", reasonOf(std::current_exception())));
      } catch (...) {
        // Out of memory even for the line that would say so.
      }
    }
    return {};
  }
}

// De-duplication. Every URL of every path target is standardised once, and an
// index maps each standardised path to the owners that name it: the smallest
// id and whether another id names it too. A URL of target t is covered when its
// own path has a smallest owner that sorts before t's id, or when one of its
// strict ancestors (the path cut at each "/", and "/" itself) has an owner
// other than t's id, which the pair answers in one look-up: the smallest owner
// differs from t's id, or some other id is there as well. That is one hash
// look-up per component instead of a comparison with every other URL. The index
// is built from the lists as given before any target is reduced, so coverage
// never depends on what this step removes.
std::vector<CleanTarget> Scanner::dedup(const std::vector<CleanTarget>& targets) {
  std::size_t urlCount = 0;
  for (const auto& t : targets) urlCount += t.kind().paths().size();

  // The standardised form of every URL of every path target, in order; the
  // index's keys view these strings, so the vector is never resized after.
  std::vector<std::filesystem::path> standard;
  standard.reserve(urlCount);
  for (const auto& t : targets) {
    for (const auto& u : t.kind().paths()) standard.push_back(standardized(u));
  }

  std::unordered_map<std::string_view, Owners> owners;
  owners.reserve(urlCount);
  {
    std::size_t k = 0;
    for (const auto& t : targets) {
      for (std::size_t n = t.kind().paths().size(); n > 0; --n) {
        const auto [it, fresh] = owners.try_emplace(standard[k++].native(), Owners{&t.id()});
        Owners& o = it->second;
        if (fresh || *o.smallest == t.id()) continue;
        o.otherIds = true;
        if (t.id() < *o.smallest) o.smallest = &t.id();
      }
    }
  }

  const auto covered = [&owners](std::string_view p, const std::string& id) {
    if (*owners.find(p)->second.smallest < id) return true;
    for (std::size_t cut = p.find('/'); cut != std::string_view::npos; cut = p.find('/', cut + 1)) {
      // A cut at the leading "/" stands for the root folder, which contains
      // every other absolute path.
      if (cut == 0 && p.size() == 1) break;
      const auto it = owners.find(p.substr(0, cut == 0 ? 1 : cut));
      if (it != owners.end() && (it->second.otherIds || *it->second.smallest != id)) return true;
    }
    return false;
  };

  std::vector<CleanTarget> result;
  result.reserve(targets.size());
  std::size_t k = 0;
  for (const auto& t : targets) {
    if (t.kind().isCommand()) {
      result.push_back(t);
      continue;
    }
    const auto& urls = t.kind().paths();
    std::vector<std::filesystem::path> keep;
    for (const auto& u : urls) {
      if (!covered(standard[k++].native(), t.id())) keep.push_back(u);
    }
    if (keep.size() == urls.size()) {
      result.push_back(t);
      continue;
    }
    if (keep.empty()) continue;
    // What the target still holds is no longer what it reported.
    std::int64_t sum = 0;
    bool errors = false;
    std::vector<TargetPath> explained;
    const auto before = t.pathSizes();
    for (const auto& u : keep) {
      const auto m = DirectorySizer::measure(u);
      sum = saturatingAdd(sum, m.bytes);
      errors = errors || m.hadErrors;
      const auto was = std::find_if(before.begin(), before.end(), [&](const TargetPath& p) { return p.path == u; });
      TargetPath kept = was != before.end() ? *was : TargetPath{u, 0, {}, {}};
      kept.sizeBytes = m.bytes;
      kept.sharedBytes = m.sharedBytes;
      explained.push_back(std::move(kept));
    }
    if (sum < 1) continue;
    result.push_back(CleanTarget(t.id(), t.name(), t.family(), CleanKind::path(std::move(keep)), sum, t.reversibility(),
                                 t.regenCost(), t.level(), errors ? CleanTarget::partialSizeNote() : t.notes())
                         .explained(std::move(explained), t.origin()));
  }
  return result;
}

}  // namespace vorn
