#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fast_paths.hpp"

// The system calls of the removal and the walks, each called again when a
// signal interrupted it (EINTR). The stop handler is installed without
// SA_RESTART, so that it can interrupt a prompt; on NFS, FUSE and other slow
// file systems a signal can then interrupt an open, a listing or an unlink,
// which is no failure of the call. Each wrapper is the call of the same name
// otherwise. close() is left out on purpose: on Linux the descriptor is gone
// even when close reports EINTR, so calling it again could close another one.
namespace vorn::sys {

// Calls call() until it returns anything but -1 with errno EINTR.
template <class Call>
auto retryInterrupted(Call&& call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

inline int open(const char* path, int flags, mode_t mode = 0) {
  return retryInterrupted([&] { return ::open(path, flags, mode); });
}

inline int openat(int dirFd, const char* name, int flags, mode_t mode = 0) {
  return retryInterrupted([&] { return ::openat(dirFd, name, flags, mode); });
}

inline int fstat(int fd, struct stat* st) {
  return retryInterrupted([&] { return ::fstat(fd, st); });
}

inline int fstatat(int dirFd, const char* name, struct stat* st, int flags) {
  return retryInterrupted([&] { return ::fstatat(dirFd, name, st, flags); });
}

inline int unlinkat(int dirFd, const char* name, int flags) {
  return retryInterrupted([&] { return ::unlinkat(dirFd, name, flags); });
}

inline int renameat(int fromDir, const char* from, int toDir, const char* to) {
  return retryInterrupted([&] { return ::renameat(fromDir, from, toDir, to); });
}

inline int dupCloseOnExec(int fd) {
  return retryInterrupted([&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); });
}

// The next entry of a directory stream; nothing at its end or on an error
// (errno says which), an interrupted read being tried again.
inline const dirent* readdir(DIR* dir) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry != nullptr || errno != EINTR) return entry;
  }
}

#if VORN_LINUX_FAST_PATHS
inline int statx(int dirFd, const char* name, int flags, unsigned int mask, struct statx* sx) {
  return retryInterrupted([&] { return ::statx(dirFd, name, flags, mask, sx); });
}

inline ssize_t getdents64(int fd, void* buffer, std::size_t size) {
  return retryInterrupted([&] { return ::getdents64(fd, buffer, size); });
}

inline int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  return retryInterrupted([&] { return ::renameat2(fromDir, from, toDir, to, flags); });
}
#endif

// Renames `from` (in folder fromDir) to `to` (in folder toDir), never
// replacing an entry already called `to`: 0, or the errno (EEXIST when the
// name is taken). Linux's renameat2(RENAME_NOREPLACE) makes the check and the
// rename one step; elsewhere the new name is looked at first, so an entry
// made under it in between would be replaced (macOS's renameatx_np with
// RENAME_EXCL is the race-free form there). Callers pick fresh names.
inline int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
#if VORN_LINUX_FAST_PATHS
  return sys::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
#else
  struct stat st {};
  if (sys::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return sys::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
#endif
}

}  // namespace vorn::sys
