#include "model/normal_form.hpp"

#include <cstdlib>
#include <memory>
#include <vector>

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

}  // namespace

std::optional<fs::path> normalForm(const fs::path& path) {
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

}  // namespace vorn
