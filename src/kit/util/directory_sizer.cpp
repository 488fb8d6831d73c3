#include "util/directory_sizer.hpp"

#include <sys/stat.h>

#include "platform/walker_pool.hpp"

namespace vorn::DirectorySizer {

Measurement measure(const std::filesystem::path& path) {
  // The existence and folder test follows a link at the path itself; only
  // links inside the tree are left unfollowed.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (!S_ISDIR(st.st_mode)) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) return {};
    // Its other links keep its blocks in use.
    if (!S_ISDIR(own.st_mode) && own.st_nlink > 1) return {0, false, static_cast<std::int64_t>(own.st_blocks) * 512};
    return {static_cast<std::int64_t>(own.st_blocks) * 512, false};
  }
  // Walkers open the folder by path, so a relative one is fixed against the
  // working folder of this moment.
  std::error_code ec;
  const auto folder = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
  if (ec) return {0, true};
  const auto total = WalkerPool::shared().sumBelow(
      folder, {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
  return {total.bytes, total.hadErrors, total.sharedBytes};
}

}  // namespace vorn::DirectorySizer
