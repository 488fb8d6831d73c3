#include "engine/safety_guard.hpp"

#include <cstdlib>
#include <memory>
#include <string>

#include "model/environment.hpp"

namespace vorn {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> realPath(const fs::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return fs::path(resolved.get());
}

struct Resolution {
  fs::path path;
  bool foldedUnresolvedParent = false;  // a ".." stood in the part that could not be resolved
};

// Resolves the longest prefix the system can resolve (links and ".." as the
// kernel sees them), appends the remaining components as written and folds
// them lexically.
Resolution resolveOnce(const fs::path& absolute) {
  std::vector<fs::path> rest;
  fs::path prefix = absolute;
  std::optional<fs::path> resolved;
  while (!(resolved = realPath(prefix))) {
    if (!prefix.has_relative_path()) break;
    rest.push_back(prefix.filename());
    prefix = prefix.parent_path();
  }
  Resolution out{resolved.value_or(prefix)};
  for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
    if (*it == "..") out.foldedUnresolvedParent = true;
    out.path /= *it;
  }
  out.path = standardized(out.path);
  return out;
}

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
    // An empty root names no folder and so admits nothing.
    const auto r = SafetyGuard::normalForm(root);
    if (r && strictlyBelow(p, *r)) return r;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> SafetyGuard::normalForm(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  auto step = resolveOnce(absolute);
  // A ".." folded lexically may have led back into folders that exist, whose
  // links the first pass could not see; one more pass resolves them (the
  // folded form has no ".." left, so a second fold cannot happen).
  if (step.foldedUnresolvedParent) step = resolveOnce(step.path);
  return step.path;
}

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

bool SafetyGuard::isDeletable(const fs::path& path) const {
  const auto p = normalForm(path);
  if (!p || !firstRootContaining(*p, allowedRoots_)) return false;
  if (const auto h = normalForm(home_); h && h->native() == p->native()) return false;
  for (const auto* list : {&protectedPaths_, &extraExclusions_}) {
    for (const auto& entry : *list) {
      const auto q = normalForm(entry);
      if (!q) continue;
      // Equal, inside it, or containing it (deleting p would take q along).
      if (q->native() == p->native() || strictlyBelow(*p, *q) || strictlyBelow(*q, *p)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace vorn
