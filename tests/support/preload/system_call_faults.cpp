// A library for LD_PRELOAD that makes the file-system calls of a program go
// wrong where it is told:
// - below $VORN_INTERRUPT_BELOW every other call (per thread) fails with
//   EINTR before it is made, as a signal does on NFS or FUSE, so a caller that
//   tries again once always gets through and one that does not fails at once;
// - below $VORN_THROW_BELOW an open throws a C++ exception, as code deep in a
//   worker thread may, so that what the threads do with it shows;
// - with either set, openat2 answers as a kernel without it, so that every
//   folder is opened by name, where the faults are made.
// Only calls the program makes itself are caught; the C library's calls
// among its own functions are not.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The folder's path as the kernel names it, then the name below it. The
// thread's own view of its descriptors: a walker may have a table of its own.
std::string pathOf(int dirFd, const char* name) {
  if (name != nullptr && name[0] == '/') return name;
  std::string dir;
  if (dirFd == AT_FDCWD) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) != nullptr) dir = buffer;
  } else {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/thread-self/fd/%d", dirFd);
    char buffer[4096];
    const ssize_t n = ::readlink(link, buffer, sizeof buffer);
    if (n > 0) dir.assign(buffer, static_cast<std::size_t>(n));
  }
  return name == nullptr || name[0] == '\0' ? dir : dir + "/" + name;
}

// Whether the call touches the folder named by the variable (or lies in it).
bool touches(const char* variable, int dirFd, const char* name) {
  const char* below = std::getenv(variable);
  if (below == nullptr || *below == '\0') return false;
  const std::string path = pathOf(dirFd, name);
  const std::size_t length = std::strlen(below);
  return path.compare(0, length, below) == 0 && (path.size() == length || path[length] == '/');
}

// Whether this call fails: it touches the folder and is the odd one of its
// thread's calls there.
bool interrupt(int dirFd, const char* name) {
  if (!touches("VORN_INTERRUPT_BELOW", dirFd, name)) return false;
  thread_local unsigned long calls = 0;
  if (++calls % 2 == 0) return false;
  errno = EINTR;
  return true;
}

// Throws where an open is told to. Only the opens throw: the C library
// declares most other calls as throwing nothing, and a throw from one of
// those would end the program whatever its callers do.
void throwIfTold(int dirFd, const char* name) {
  if (touches("VORN_THROW_BELOW", dirFd, name)) throw std::runtime_error("injected failure");
}

template <class F>
F next(const char* symbol) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

// The four opens differ only in their name and whether a folder is given.
// The mode is read only where the flags say there is one.
#define VORN_FAULTY_OPEN(symbol, ...)                                                                      \
  {                                                                                                        \
    va_list args;                                                                                          \
    va_start(args, flags);                                                                                 \
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0; \
    va_end(args);                                                                                          \
    throwIfTold(dirFd, name);                                                                              \
    if (interrupt(dirFd, name)) return -1;                                                                 \
    static const auto real = next<decltype(&symbol)>(#symbol);                                             \
    return real(__VA_ARGS__, flags, mode);                                                                 \
  }

int open(const char* name, int flags, ...) {
  const int dirFd = AT_FDCWD;
  VORN_FAULTY_OPEN(open, name)
}

int open64(const char* name, int flags, ...) {
  const int dirFd = AT_FDCWD;
  VORN_FAULTY_OPEN(open64, name)
}

int openat(int dirFd, const char* name, int flags, ...) { VORN_FAULTY_OPEN(openat, dirFd, name) }

int openat64(int dirFd, const char* name, int flags, ...) { VORN_FAULTY_OPEN(openat64, dirFd, name) }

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

// openat2 is refused as a kernel without it would, so that every folder is
// opened by name through openat, where the faults are made.
long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& value : a) value = va_arg(args, long);
  va_end(args);
  if (number == SYS_openat2 &&
      (std::getenv("VORN_THROW_BELOW") != nullptr || std::getenv("VORN_INTERRUPT_BELOW") != nullptr)) {
    errno = ENOSYS;
    return -1;
  }
  static const auto real = next<long (*)(long, ...)>("syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

ssize_t getdents64(int fd, void* buffer, size_t size) {
  if (interrupt(fd, nullptr)) return -1;
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("getdents64");
  return real(fd, buffer, size);
}

}  // extern "C"
