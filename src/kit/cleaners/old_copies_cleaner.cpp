#include "cleaners/old_copies_cleaner.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/directory_sizer.hpp"
#include "platform/file_times.hpp"
#include "platform/folder_entries.hpp"
#include "platform/system_calls.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;

struct Copy {
  fs::path path;
  std::string name;
  timespec modified{};
};

// The real, non-hidden sub-folders of parent whose names start with a prefix.
void listCopies(const fs::path& parent, const std::vector<std::string>& prefixes, std::vector<Copy>& into) {
  // A listing cut short gives the copies it named; the newest may then be
  // among those left unseen, which only keeps one more copy than needed.
  std::ignore = forEachEntryOf(parent, [&](int dirFd, const char* entry, unsigned char) {
    const std::string_view name = entry;
    if (name.starts_with('.')) return;
    if (!prefixes.empty() &&
        std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return name.starts_with(p); }))
      return;
    struct stat st {};
    if (sys::fstatat(dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return;
    into.push_back({parent / entry, std::string(name), modificationTime(st)});
  });
}

}  // namespace

bool versionNameLess(std::string_view a, std::string_view b) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t ie = i;
      std::size_t je = j;
      while (ie < a.size() && isDigit(a[ie])) ++ie;
      while (je < b.size() && isDigit(b[je])) ++je;
      // Compare the numbers without leading zeros: longer is larger, then digit by digit.
      auto x = a.substr(i, ie - i);
      auto y = b.substr(j, je - j);
      while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
      while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

OldCopiesCleaner::OldCopiesCleaner(std::string id, std::string name, Family family, std::vector<fs::path> parents,
                                   std::vector<std::string> prefixes, Newest newest, Level level,
                                   Reversibility reversibility, RegenCost regenCost, PathsInUse pathsInUse)
    : id_(std::move(id)),
      name_(std::move(name)),
      family_(family),
      parents_(std::move(parents)),
      prefixes_(std::move(prefixes)),
      newest_(newest),
      level_(level),
      reversibility_(reversibility),
      regenCost_(regenCost),
      pathsInUse_(std::move(pathsInUse)) {}

std::vector<CleanTarget> OldCopiesCleaner::scan() const {
  std::vector<Copy> copies;
  for (const auto& parent : parents_) listCopies(parent, prefixes_, copies);
  if (copies.size() < 2) return {};

  const auto older = [&](const Copy& a, const Copy& b) {
    if (newest_ == Newest::version) {
      if (versionNameLess(a.name, b.name)) return true;
      if (versionNameLess(b.name, a.name)) return false;
    } else if (a.modified.tv_sec != b.modified.tv_sec || a.modified.tv_nsec != b.modified.tv_nsec) {
      return std::tie(a.modified.tv_sec, a.modified.tv_nsec) < std::tie(b.modified.tv_sec, b.modified.tv_nsec);
    }
    return a.name < b.name;  // a fixed choice between equals
  };
  const auto newest = std::max_element(copies.begin(), copies.end(), older);
  const std::size_t keep = static_cast<std::size_t>(newest - copies.begin());

  const std::vector<fs::path> inUse = pathsInUse_ ? pathsInUse_() : std::vector<fs::path>{};
  std::vector<CleanTarget> targets;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (i == keep) continue;
    const Copy& c = copies[i];
    if (ProcessFiles::anyInside(inUse, c.path)) continue;
    const auto m = DirectorySizer::measure(c.path);
    if (m.bytes < 1) continue;
    targets.push_back(CleanTarget(id_ + "/" + c.name, name_ + ": " + c.name, family_, CleanKind::path({c.path}),
                                  m.bytes, reversibility_, regenCost_, level_,
                                  m.hadErrors ? CleanTarget::partialSizeNote() : std::string())
                          .explained({{c.path, m.bytes, {}, {}, m.sharedBytes}},
                                     {TargetOrigin::Rule::versionedRow, id_, {}, {}, c.name, copies[keep].name}));
  }
  return targets;
}

}  // namespace vorn
