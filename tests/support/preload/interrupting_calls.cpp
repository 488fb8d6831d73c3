// A library for LD_PRELOAD that makes the file-system calls of a program fail
// with EINTR, as a signal does on NFS or FUSE: every other call (per thread)
// that touches a path below $VORN_INTERRUPT_BELOW fails before it is made, so
// a caller that tries again once always gets through and one that does not
// fails at once. Only calls the program makes itself are caught; the C
// library's calls among its own functions are not.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The folder's path as the kernel names it, then the name below it.
std::string pathOf(int dirFd, const char* name) {
  if (name != nullptr && name[0] == '/') return name;
  std::string dir;
  if (dirFd == AT_FDCWD) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) != nullptr) dir = buffer;
  } else {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
    char buffer[4096];
    const ssize_t n = ::readlink(link, buffer, sizeof buffer);
    if (n > 0) dir.assign(buffer, static_cast<std::size_t>(n));
  }
  return name == nullptr || name[0] == '\0' ? dir : dir + "/" + name;
}

// Whether this call fails: it touches the folder and is the odd one of its
// thread's calls there.
bool interrupt(int dirFd, const char* name) {
  static const char* below = std::getenv("VORN_INTERRUPT_BELOW");
  if (below == nullptr || *below == '\0') return false;
  const std::string path = pathOf(dirFd, name);
  const std::size_t length = std::strlen(below);
  if (path.compare(0, length, below) != 0 || (path.size() > length && path[length] != '/')) return false;
  thread_local unsigned long calls = 0;
  if (++calls % 2 == 0) return false;
  errno = EINTR;
  return true;
}

template <class F>
F next(const char* symbol) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  if (interrupt(AT_FDCWD, path)) return -1;
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  if (interrupt(AT_FDCWD, path)) return -1;
  static const auto real = next<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int openat(int dirFd, const char* name, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  if (interrupt(dirFd, name)) return -1;
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
  return real(dirFd, name, flags, mode);
}

int openat64(int dirFd, const char* name, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  if (interrupt(dirFd, name)) return -1;
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
  return real(dirFd, name, flags, mode);
}

int unlinkat(int dirFd, const char* name, int flags) {
  if (interrupt(dirFd, name)) return -1;
  static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
  return real(dirFd, name, flags);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if (interrupt(fromDir, from)) return -1;
  static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return real(fromDir, from, toDir, to, flags);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (interrupt(fromDir, from)) return -1;
  static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fromDir, from, toDir, to);
}

int fstatat(int dirFd, const char* name, struct stat* st, int flags) {
  if (interrupt(dirFd, name)) return -1;
  static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  return real(dirFd, name, st, flags);
}

int fstatat64(int dirFd, const char* name, struct stat64* st, int flags) {
  if (interrupt(dirFd, name)) return -1;
  static const auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
  return real(dirFd, name, st, flags);
}

int statx(int dirFd, const char* name, int flags, unsigned int mask, struct statx* sx) {
  if (interrupt(dirFd, name)) return -1;
  static const auto real = next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
  return real(dirFd, name, flags, mask, sx);
}

ssize_t getdents64(int fd, void* buffer, size_t size) {
  if (interrupt(fd, nullptr)) return -1;
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("getdents64");
  return real(fd, buffer, size);
}

}  // extern "C"
