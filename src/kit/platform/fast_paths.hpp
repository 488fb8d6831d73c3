#pragma once

// Whether this build takes Linux's own system calls where they are faster or
// safer than POSIX's: statx, getdents64, openat2, unshare of the descriptor
// table, close_range, renameat2, O_PATH descriptors and /proc. Each use has a
// fallback built only from POSIX.1-2008 (fstatat, fdopendir and readdir,
// openat with O_NOFOLLOW one name at a time, a shared descriptor table, ps,
// renameat), which other systems take and which a build with VORN_PORTABLE
// takes on Linux too, so the fallbacks are compiled and tested here.
#if defined(__linux__) && !defined(VORN_PORTABLE)
#define VORN_LINUX_FAST_PATHS 1
#else
#define VORN_LINUX_FAST_PATHS 0
#endif

namespace vorn {
inline constexpr bool kLinuxFastPaths = VORN_LINUX_FAST_PATHS != 0;
}  // namespace vorn
