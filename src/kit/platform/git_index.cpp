#include "platform/git_index.hpp"

#include <dlfcn.h>
#include <git2.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/library_symbol.hpp"

namespace vorn {
namespace fs = std::filesystem;

// libgit2 is loaded when an index is first asked for, not when the process
// starts: with the libraries it depends on (TLS, SSH, Kerberos) it costs every
// process about 6 ms to load and relocate here, half of a command's start-up,
// while most processes never read an index. Only the calls below are used.
// Outside the anonymous namespace, since GitIndex::Handles holds one.
struct LibGit2 {
  decltype(&::git_libgit2_init) init = nullptr;
  decltype(&::git_libgit2_opts) opts = nullptr;
  decltype(&::git_repository_open_ext) openRepository = nullptr;
  decltype(&::git_repository_workdir) workdir = nullptr;
  decltype(&::git_repository_index) repositoryIndex = nullptr;
  decltype(&::git_repository_free) freeRepository = nullptr;
  decltype(&::git_index_free) freeIndex = nullptr;
  decltype(&::git_index_entrycount) entryCount = nullptr;
  decltype(&::git_index_get_bypath) entryByPath = nullptr;
  decltype(&::git_index_find_prefix) findPrefix = nullptr;
};

namespace {

// The library, set up once; nothing when it cannot be loaded.
const LibGit2* libgit2() {
  static const std::optional<LibGit2> loaded = []() -> std::optional<LibGit2> {
    void* library = ::dlopen("libgit2.so." LIBGIT2_SOVERSION, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    LibGit2 git;
    const bool bound = bindSymbol(library, "git_libgit2_init", git.init) &&
                       bindSymbol(library, "git_libgit2_opts", git.opts) &&
                       bindSymbol(library, "git_repository_open_ext", git.openRepository) &&
                       bindSymbol(library, "git_repository_workdir", git.workdir) &&
                       bindSymbol(library, "git_repository_index", git.repositoryIndex) &&
                       bindSymbol(library, "git_repository_free", git.freeRepository) &&
                       bindSymbol(library, "git_index_free", git.freeIndex) &&
                       bindSymbol(library, "git_index_entrycount", git.entryCount) &&
                       bindSymbol(library, "git_index_get_bypath", git.entryByPath) &&
                       bindSymbol(library, "git_index_find_prefix", git.findPrefix);
    if (!bound) return std::nullopt;  // kept loaded: nothing of it runs
    git.init();
    // Only the index is read, which runs nothing the repository's owner could
    // have put there: repositories of other users are read too, rather than
    // having their tracked folders taken for artefacts.
    git.opts(GIT_OPT_SET_OWNER_VALIDATION, 0);
    return git;
  }();
  return loaded ? &*loaded : nullptr;
}

}  // namespace

// libgit2's objects may not be used from two threads at once, so every use
// holds the lock.
struct GitIndex::Handles {
  std::mutex lock;
  const LibGit2* git = nullptr;  // null when the library could not be loaded
  git_repository* repository = nullptr;
  git_index* index = nullptr;  // null when the index could not be read
  ~Handles() {
    if (git == nullptr) return;
    git->freeIndex(index);
    git->freeRepository(repository);
  }
};

namespace {

std::optional<fs::path> resolved(const char* path) {
  char* real = ::realpath(path, nullptr);
  if (real == nullptr) return std::nullopt;
  fs::path result(real);
  std::free(real);
  return result;
}

std::shared_ptr<const GitIndex> open(const fs::path& folder, unsigned flags) {
  auto handles = std::make_unique<GitIndex::Handles>();
  handles->git = libgit2();
  if (handles->git == nullptr) {
    // Without the library nothing tells what a work tree tracks, so everything
    // counts as tracked: in the work tree at folder, or, when looking upward,
    // in whatever work tree folder may lie in, taken to be the whole system.
    const auto top = flags == GIT_REPOSITORY_OPEN_NO_SEARCH ? resolved(folder.c_str()) : fs::path("/");
    if (!top) return nullptr;
    return std::make_shared<const GitIndex>(std::move(handles), *top);
  }
  const LibGit2& git = *handles->git;
  if (git.openRepository(&handles->repository, folder.c_str(), flags, nullptr) != 0) return nullptr;
  const char* workdir = git.workdir(handles->repository);
  if (workdir == nullptr) return nullptr;  // bare: no work tree
  auto workTree = resolved(workdir);
  if (!workTree) return nullptr;
  if (git.repositoryIndex(&handles->index, handles->repository) != 0) handles->index = nullptr;
  return std::make_shared<const GitIndex>(std::move(handles), std::move(*workTree));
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
  const LibGit2& git = *handles_->git;
  if (rel.empty()) return git.entryCount(index) > 0;
  const std::string path(rel);
  // The folder itself as an entry (a submodule, a folder of a sparse index),
  // in any stage, or any entry below it.
  for (int stage = 0; stage <= 3; ++stage) {
    if (git.entryByPath(index, path.c_str(), stage) != nullptr) return true;
  }
  std::size_t at = 0;
  return git.findPrefix(&at, index, (path + "/").c_str()) == 0;
}

}  // namespace vorn
