#include "util/directory_sizer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vorn::DirectorySizer {
namespace {

// Sums everything below the open folder fd (which it closes).
void walk(int fd, Measurement& m) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    m.hadErrors = true;
    return;
  }
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    m.bytes += static_cast<std::int64_t>(st.st_blocks) * 512;
    if (S_ISDIR(st.st_mode)) {
      const int child = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        m.hadErrors = true;
        continue;
      }
      walk(child, m);
    }
  }
  ::closedir(dir);
}

}  // namespace

Measurement measure(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (!S_ISDIR(st.st_mode)) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) return {};
    return {static_cast<std::int64_t>(own.st_blocks) * 512, false};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {0, true};
  Measurement m;
  walk(fd, m);
  return m;
}

}  // namespace vorn::DirectorySizer
