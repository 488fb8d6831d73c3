#include "cleaners/versioned_dir_cleaner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <tuple>

#include "cleaners/shared_folder.hpp"
#include "platform/directory_sizer.hpp"
#include "platform/folder_entries.hpp"
#include "platform/system_calls.hpp"

namespace vorn {
namespace {

// Whether the entry is a folder itself (a link to one is not). The listing's
// type is used where the file system gives one; otherwise the entry is read.
bool isRealFolder(int dirFd, const char* name, [[maybe_unused]] unsigned char type) {
#if defined(UF_HIDDEN)
  // Entries flagged hidden (a BSD file flag) are left out like dot names.
  struct stat st {};
  if (sys::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISDIR(st.st_mode) && (st.st_flags & UF_HIDDEN) == 0;
#else
  if (type == DT_DIR) return true;
  if (type != DT_UNKNOWN) return false;
  struct stat st {};
  return sys::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
#endif
}

}  // namespace

VersionedDirCleaner::VersionedDirCleaner(std::string id, std::string name, Family family, std::filesystem::path parent,
                                         std::vector<std::string> prefixes, Level level, Reversibility reversibility,
                                         RegenCost regenCost, std::optional<SharedParentRule> sharedParentRule)
    : id_(std::move(id)),
      name_(std::move(name)),
      family_(family),
      parent_(std::move(parent)),
      prefixes_(std::move(prefixes)),
      level_(level),
      reversibility_(reversibility),
      regenCost_(regenCost),
      sharedParentRule_(sharedParentRule) {}

std::vector<CleanTarget> VersionedDirCleaner::scan() const {
  const bool shared = sharedParentRule_ && SharedFolder::isShared(parent_);
  std::vector<std::string> folders;
  // A listing cut short offers the versions it named; the rest wait for a
  // later scan.
  std::ignore = forEachEntryOf(parent_, [&](int dirFd, const char* entry, unsigned char type) {
    const std::string_view name = entry;
    if (name.starts_with('.')) return;  // hidden
    if (!prefixes_.empty() &&
        std::none_of(prefixes_.begin(), prefixes_.end(), [&](const std::string& p) { return name.starts_with(p); }))
      return;
    if (!isRealFolder(dirFd, entry, type)) return;
    if (shared && !SharedFolder::isOwnEntry(dirFd, name)) return;
    folders.emplace_back(name);
  });
  if (shared) {
    std::erase_if(folders, [&](const std::string& folder) {
      return SharedFolder::changedWithin(parent_ / folder, sharedParentRule_->keepRecentDays, sharedParentRule_->now);
    });
  }

  std::vector<CleanTarget> targets;
  for (const auto& folder : folders) {
    const auto path = parent_ / folder;
    const auto m = DirectorySizer::measure(path);
    if (m.bytes < 1) continue;
    targets.push_back(CleanTarget(id_ + "/" + folder, name_ + ": " + folder, family_, CleanKind::path({path}), m.bytes,
                                  reversibility_, regenCost_, level_,
                                  m.hadErrors ? CleanTarget::partialSizeNote() : std::string())
                          .explained({{path, m.bytes, {}, {}, m.sharedBytes}},
                                     {TargetOrigin::Rule::versionedRow, id_, {}, {}, folder, {}}));
  }
  return targets;
}

}  // namespace vorn
