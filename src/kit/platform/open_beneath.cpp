#include "platform/open_beneath.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/fast_paths.hpp"
#include "platform/system_calls.hpp"

#if VORN_LINUX_FAST_PATHS
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace vorn {
namespace {

constexpr int kBeneathFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

}  // namespace

int openBeneath(int root, const std::string& relative) {
#if VORN_LINUX_FAST_PATHS && defined(SYS_openat2)
  static std::atomic<bool> haveOpenat2{true};
  if (relative.size() < PATH_MAX && haveOpenat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kBeneathFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd =
        sys::retryInterrupted([&] { return ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how); });
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    haveOpenat2.store(false, std::memory_order_relaxed);  // refused here: walk one name at a time
  }
#endif
  int at = root;
  std::size_t begin = 0;
  std::string name;
  for (;;) {
    const std::size_t end = std::min(relative.find('/', begin), relative.size());
    name.assign(relative, begin, end - begin);
    const int fd = sys::openat(at, name.c_str(), kBeneathFlags);
    const int saved = errno;
    if (at != root) ::close(at);
    errno = saved;
    if (fd < 0 || end == relative.size()) return fd;
    at = fd;
    begin = end + 1;
  }
}

}  // namespace vorn
