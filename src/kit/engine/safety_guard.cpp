#include "engine/safety_guard.hpp"

#include <string>

#include "model/environment.hpp"
#include "model/normal_form.hpp"

namespace vorn {
namespace fs = std::filesystem;

namespace {

// Whether path lies below folder, comparing whole components: /a/bc is not
// below /a/b.
bool strictlyBelow(const fs::path& path, const fs::path& folder) {
  const std::string& p = path.native();
  const std::string& f = folder.native();
  if (f == "/") return p.size() > 1 && p.front() == '/';
  return p.size() > f.size() + 1 && p.starts_with(f) && p[f.size()] == '/';
}

// The first of roots whose normal form strictly contains p (already normal).
std::optional<fs::path> firstRootContaining(const fs::path& p, const std::vector<fs::path>& roots) {
  for (const auto& root : roots) {
    // An empty root names no folder and so admits nothing; nor does the
    // file-system root, which would make every path on the system deletable
    // (a home of "/" is what some containers give an arbitrary user).
    const auto r = SafetyGuard::normalForm(root);
    if (r && r->native() != "/" && strictlyBelow(p, *r)) return r;
  }
  return std::nullopt;
}

// Whether p (already normal) is an entry of list, lies in one or holds one
// (deleting p would take it along).
bool meetsAny(const fs::path& p, const std::vector<fs::path>& list) {
  for (const auto& entry : list) {
    const auto q = SafetyGuard::normalForm(entry);
    if (q && (q->native() == p.native() || strictlyBelow(p, *q) || strictlyBelow(*q, p))) return true;
  }
  return false;
}

}  // namespace

std::optional<fs::path> SafetyGuard::normalForm(const fs::path& path) { return vorn::normalForm(path); }

SafetyGuard::SafetyGuard(fs::path home, std::vector<fs::path> allowedRoots, std::vector<fs::path> protectedPaths,
                         std::vector<fs::path> extraExclusions)
    : home_(std::move(home)),
      allowedRoots_(std::move(allowedRoots)),
      protectedPaths_(std::move(protectedPaths)),
      extraExclusions_(std::move(extraExclusions)) {}

std::optional<fs::path> SafetyGuard::admittingRoot(const fs::path& path) const {
  const auto p = normalForm(path);
  if (!p) return std::nullopt;
  return firstRootContaining(*p, allowedRoots_);
}

std::optional<fs::path> SafetyGuard::admittedBeforeExclusions(const fs::path& path) const {
  auto p = normalForm(path);
  if (!p || !firstRootContaining(*p, allowedRoots_)) return std::nullopt;
  if (const auto h = normalForm(home_); h && h->native() == p->native()) return std::nullopt;
  if (meetsAny(*p, protectedPaths_)) return std::nullopt;
  return p;
}

bool SafetyGuard::isDeletable(const fs::path& path) const {
  const auto p = admittedBeforeExclusions(path);
  return p && !meetsAny(*p, extraExclusions_);
}

bool SafetyGuard::isExcluded(const fs::path& path) const {
  const auto p = admittedBeforeExclusions(path);
  return p && meetsAny(*p, extraExclusions_);
}

}  // namespace vorn
