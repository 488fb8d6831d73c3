#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vorn {

// The files git tracks in one work tree, as its index lists them (libgit2).
// Only reads: nothing in the repository is changed, no hook or filter runs.
// Usable from any thread.
class GitIndex {
 public:
  // The work tree whose top folder is `folder` (it holds `.git`, a folder or
  // a file naming one); nothing when it is not one, or is bare.
  static std::shared_ptr<const GitIndex> openAt(const std::filesystem::path& folder);
  // The work tree `folder` lies in, looking upward from it (not past another
  // file system); nothing when there is none.
  static std::shared_ptr<const GitIndex> discover(const std::filesystem::path& folder);

  // The work tree's top folder, links resolved.
  const std::filesystem::path& workTree() const { return workTree_; }

  // Whether the index lists rel ("/"-separated, relative to the work tree) or
  // anything below it: a tracked file, a submodule. An index that cannot be
  // read tracks everything, since what it holds is unknown.
  bool tracksAnythingIn(std::string_view rel) const;

  struct Handles;  // the repository and its index, defined with libgit2
  GitIndex(std::unique_ptr<Handles> handles, std::filesystem::path workTree);
  ~GitIndex();
  GitIndex(const GitIndex&) = delete;
  GitIndex& operator=(const GitIndex&) = delete;

 private:
  std::unique_ptr<Handles> handles_;
  std::filesystem::path workTree_;
};

}  // namespace vorn
