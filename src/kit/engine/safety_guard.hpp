#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace vorn {

// The path-level gate every deletion passes: whether a location may be
// deleted, judged from four lists fixed at construction. Immutable; usable
// from any thread. It only reads the file system (to resolve links), never
// changes it, and keeps no resolved form: every call resolves afresh, so a
// link changed between two calls is judged as it is at the second one.
class SafetyGuard {
 public:
  SafetyGuard(std::filesystem::path home, std::vector<std::filesystem::path> allowedRoots,
              std::vector<std::filesystem::path> protectedPaths, std::vector<std::filesystem::path> extraExclusions);

  // True when path, in normal form, lies strictly below an allowed root, is
  // not the home folder, and is neither equal to, inside, nor a container of
  // a protected path or an exclusion. A root equal to the path does not admit
  // it (another root containing it may); the file-system root admits nothing.
  // A missing path is judged by the part of it that can be resolved. An empty
  // path is never deletable.
  bool isDeletable(const std::filesystem::path& path) const;

  // Whether isDeletable refuses path only for the user's exclusions: it would
  // admit it, but path in normal form is equal to, inside, or a container of
  // one of them.
  bool isExcluded(const std::filesystem::path& path) const;

  // The normal form of the first allowed root that strictly contains the
  // normal form of path; nothing when no root does. Says nothing about the
  // protected paths.
  std::optional<std::filesystem::path> admittingRoot(const std::filesystem::path& path) const;

  // The form every comparison uses: absolute, the links of the longest
  // existing prefix resolved, the rest appended as written, then "." and ".."
  // folded and no trailing "/". Nothing for an empty path.
  static std::optional<std::filesystem::path> normalForm(const std::filesystem::path& path);

  const std::filesystem::path& home() const { return home_; }
  const std::vector<std::filesystem::path>& allowedRoots() const { return allowedRoots_; }
  const std::vector<std::filesystem::path>& protectedPaths() const { return protectedPaths_; }
  const std::vector<std::filesystem::path>& extraExclusions() const { return extraExclusions_; }

 private:
  // The normal form of path when the roots, home and the protected paths
  // admit it; the exclusions are not asked.
  std::optional<std::filesystem::path> admittedBeforeExclusions(const std::filesystem::path& path) const;

  std::filesystem::path home_;
  std::vector<std::filesystem::path> allowedRoots_;
  std::vector<std::filesystem::path> protectedPaths_;
  std::vector<std::filesystem::path> extraExclusions_;
};

}  // namespace vorn
