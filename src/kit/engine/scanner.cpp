#include "engine/scanner.hpp"

#include <future>
#include <mutex>

#include "model/environment.hpp"
#include "util/directory_sizer.hpp"

namespace vorn {

Scanner::Scanner(CleanerList cleaners, ScanProgressCallback onProgress)
    : cleaners_(std::move(cleaners)), onProgress_(std::move(onProgress)) {}

std::vector<CleanTarget> Scanner::scan() const {
  std::vector<std::future<std::vector<CleanTarget>>> running;
  std::mutex progressLock;
  ScanProgress progress{0, cleaners_.size(), 0};
  for (const auto& cleaner : cleaners_) {
    running.push_back(std::async(std::launch::async, [&, cleaner] {
      auto found = cleaner->scan();
      if (onProgress_) {
        std::lock_guard lock(progressLock);
        ++progress.finished;
        for (const auto& t : found) progress.bytesFound += t.sizeBytes();
        onProgress_(progress);
      }
      return found;
    }));
  }
  std::vector<CleanTarget> all;
  for (auto& f : running) {
    auto found = f.get();
    all.insert(all.end(), found.begin(), found.end());
  }
  return dedup(all);
}

std::vector<CleanTarget> Scanner::dedup(const std::vector<CleanTarget>& targets) {
  std::vector<CleanTarget> result;
  for (const auto& t : targets) {
    if (t.kind().isCommand()) {
      result.push_back(t);
      continue;
    }
    std::vector<std::filesystem::path> keep;
    for (const auto& u : t.kind().paths()) {
      const std::string p = standardized(u).string();
      bool covered = false;
      for (const auto& o : targets) {
        if (o.id() == t.id() || o.kind().isCommand()) continue;
        for (const auto& v : o.kind().paths()) {
          const std::string q = standardized(v).string();
          if ((p.size() > q.size() && p.starts_with(q) && (q == "/" || p[q.size()] == '/')) ||
              (p == q && o.id() < t.id())) {
            covered = true;
            break;
          }
        }
        if (covered) break;
      }
      if (!covered) keep.push_back(u);
    }
    if (keep.size() == t.kind().paths().size()) {
      result.push_back(t);
      continue;
    }
    if (keep.empty()) continue;
    std::int64_t sum = 0;
    bool errors = false;
    for (const auto& k : keep) {
      const auto m = DirectorySizer::measure(k);
      sum += m.bytes;
      errors = errors || m.hadErrors;
    }
    if (sum < 1) continue;
    result.emplace_back(t.id(), t.name(), t.family(), CleanKind::path(std::move(keep)), sum, t.reversibility(),
                        t.regenCost(), t.level(), errors ? CleanTarget::partialSizeNote() : t.notes());
  }
  return result;
}

}  // namespace vorn
