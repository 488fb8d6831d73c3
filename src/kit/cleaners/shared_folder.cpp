#include "cleaners/shared_folder.hpp"
#include "platform/system_calls.hpp"

#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace vorn::SharedFolder {

bool isShared(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return true;
  return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool isOwnEntry(int dirFd, std::string_view name) {
  struct stat st {};
  const std::string entry(name);
  return sys::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == ::geteuid();
}

namespace {

// The earliest moment in seconds since the epoch that is still recent:
// keepRecentDays before now, saturating; nothing is recent for 0 days or fewer.
std::int64_t recentSince(std::int64_t keepRecentDays, std::chrono::system_clock::time_point now) {
  const std::int64_t nowS = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  std::int64_t keepS = 0;
  if (__builtin_mul_overflow(keepRecentDays, std::int64_t{86400}, &keepS)) return INT64_MIN;
  std::int64_t since = 0;
  if (__builtin_sub_overflow(nowS, keepS, &since)) return INT64_MIN;
  return since;
}

bool recent(const struct stat& st, std::int64_t since) {
  return static_cast<std::int64_t>(st.st_mtime) >= since || static_cast<std::int64_t>(st.st_ctime) >= since;
}

}  // namespace

bool changedWithin(const std::filesystem::path& path, std::int64_t keepRecentDays,
                   std::chrono::system_clock::time_point now) {
  if (keepRecentDays <= 0) return false;
  const std::int64_t since = recentSince(keepRecentDays, now);
  std::string root = path.string();
  char* roots[] = {root.data(), nullptr};
  FTS* walk = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
  if (walk == nullptr) return true;
  bool found = false;
  while (!found) {
    const FTSENT* entry = ::fts_read(walk);
    if (entry == nullptr) break;
    switch (entry->fts_info) {
      case FTS_DP:
        break;  // the folder again, after its contents
      case FTS_DNR:
      case FTS_ERR:
      case FTS_NS:
        found = true;  // what cannot be read may be fresh work
        break;
      default:
        found = entry->fts_statp != nullptr && recent(*entry->fts_statp, since);
    }
  }
  ::fts_close(walk);
  return found;
}

}  // namespace vorn::SharedFolder
