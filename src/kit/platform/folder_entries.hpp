#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/fast_paths.hpp"
#include "platform/system_calls.hpp"

namespace vorn {

// Whether a listed name is "." or "..", which no listing hands on.
inline bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads the listing of the open folder fd and hands each entry but "." and
// ".." to each(name, type), type being the listing's d_type (DT_UNKNOWN where
// the file system does not say). fd stays open and usable for openat; only its
// read position moves. Returns false when the listing could not be read to
// its end; the entries read until then have been handed over.
//
// Linux reads the listing through fd itself (getdents64); elsewhere a
// directory stream reads it through a copy of fd, since closing the stream
// closes the descriptor it was given. When the descriptor table is full for
// that copy, makeRoom() may close descriptors of the caller's and say so
// (true), and the copy is tried again.
template <class Each, class MakeRoom>
bool forEachEntry(int fd, Each&& each, [[maybe_unused]] MakeRoom&& makeRoom) {
#if VORN_LINUX_FAST_PATHS
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = sys::getdents64(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (!isDotOrDotDot(entry->d_name)) each(entry->d_name, entry->d_type);
    }
  }
#else
  int copy = -1;
  while ((copy = sys::dupCloseOnExec(fd)) < 0 && (errno == EMFILE || errno == ENFILE) && makeRoom()) {
  }
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (dir == nullptr) {
    if (copy >= 0) ::close(copy);
    return false;
  }
  bool complete = true;
  for (;;) {
    const dirent* entry = sys::readdir(dir);
    if (entry == nullptr) {
      complete = errno == 0;
      break;
    }
    if (!isDotOrDotDot(entry->d_name)) each(entry->d_name, entry->d_type);
  }
  ::closedir(dir);
  return complete;
#endif
}

template <class Each>
bool forEachEntry(int fd, Each&& each) {
  return forEachEntry(fd, std::forward<Each>(each), [] { return false; });
}

}  // namespace vorn
