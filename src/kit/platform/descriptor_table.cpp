#include "platform/descriptor_table.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "platform/fast_paths.hpp"

#if VORN_LINUX_FAST_PATHS
#include <sched.h>
#include <sys/syscall.h>
#endif

namespace vorn {
namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

#if VORN_LINUX_FAST_PATHS
void closeFrom(int first) {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  const int limit = descriptorLimit();
  for (int fd = first; fd < limit; ++fd) ::close(fd);
}
#endif

}  // namespace

int descriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 16;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 16));
}

bool usePrivateDescriptorTable() {
  // The same number in two private tables would look to ThreadSanitizer like
  // a race between threads.
  if (kThreadSanitizer) return false;
#if VORN_LINUX_FAST_PATHS
  if (::unshare(CLONE_FILES) != 0) return false;
  closeFrom(3);
  return true;
#else
  return false;
#endif
}

}  // namespace vorn
