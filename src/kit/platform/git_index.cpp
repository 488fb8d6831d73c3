#include "platform/git_index.hpp"

#include <git2.h>

#include <cstdlib>
#include <mutex>

namespace vorn {
namespace fs = std::filesystem;

// libgit2's objects may not be used from two threads at once, so every use
// holds the lock.
struct GitIndex::Handles {
  std::mutex lock;
  git_repository* repository = nullptr;
  git_index* index = nullptr;  // null when the index could not be read
  ~Handles() {
    git_index_free(index);
    git_repository_free(repository);
  }
};

namespace {

void initialiseOnce() {
  static const bool ready = [] {
    git_libgit2_init();
    // Only the index is read, which runs nothing the repository's owner could
    // have put there: repositories of other users are read too, rather than
    // having their tracked folders taken for artefacts.
    git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 0);
    return true;
  }();
  (void)ready;
}

std::shared_ptr<const GitIndex> open(const fs::path& folder, unsigned flags) {
  initialiseOnce();
  auto handles = std::make_unique<GitIndex::Handles>();
  if (git_repository_open_ext(&handles->repository, folder.c_str(), flags, nullptr) != 0) return nullptr;
  const char* workdir = git_repository_workdir(handles->repository);
  if (workdir == nullptr) return nullptr;  // bare: no work tree
  char* resolved = ::realpath(workdir, nullptr);
  if (resolved == nullptr) return nullptr;
  fs::path workTree(resolved);
  std::free(resolved);
  if (git_repository_index(&handles->index, handles->repository) != 0) handles->index = nullptr;
  return std::make_shared<const GitIndex>(std::move(handles), std::move(workTree));
}

}  // namespace

GitIndex::GitIndex(std::unique_ptr<Handles> handles, fs::path workTree)
    : handles_(std::move(handles)), workTree_(std::move(workTree)) {}

GitIndex::~GitIndex() = default;

std::shared_ptr<const GitIndex> GitIndex::openAt(const fs::path& folder) {
  return open(folder, GIT_REPOSITORY_OPEN_NO_SEARCH);
}

std::shared_ptr<const GitIndex> GitIndex::discover(const fs::path& folder) { return open(folder, 0); }

bool GitIndex::tracksAnythingIn(std::string_view rel) const {
  const std::lock_guard guard(handles_->lock);
  git_index* index = handles_->index;
  if (index == nullptr) return true;
  if (rel.empty()) return git_index_entrycount(index) > 0;
  const std::string path(rel);
  // The folder itself as an entry (a submodule, a folder of a sparse index),
  // in any stage, or any entry below it.
  for (int stage = 0; stage <= 3; ++stage) {
    if (git_index_get_bypath(index, path.c_str(), stage) != nullptr) return true;
  }
  std::size_t at = 0;
  return git_index_find_prefix(&at, index, (path + "/").c_str()) == 0;
}

}  // namespace vorn
