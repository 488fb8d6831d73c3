#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "platform/fast_paths.hpp"
#include "platform/system_calls.hpp"

namespace vorn {

// Whether a listed name is "." or "..", which no listing hands on.
inline bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

namespace detail {

// Hands one entry to each; whether the listing goes on. each may return
// nothing (it takes every entry) or a bool, false when it has seen enough.
template <class Each>
bool handOn(Each& each, const char* name, unsigned char type) {
  if constexpr (std::is_same_v<std::invoke_result_t<Each&, const char*, unsigned char>, bool>) {
    return each(name, type);
  } else {
    each(name, type);
    return true;
  }
}

}  // namespace detail

// Reads the listing of the open folder fd and hands each entry but "." and
// ".." to each(name, type), type being the listing's d_type (DT_UNKNOWN where
// the file system does not say); an each that returns false ends the listing
// there. fd stays open and usable for openat; only its read position moves.
// Returns false when the listing could not be read as far as each wanted; the
// entries read until then have been handed over.
//
// Linux reads the listing through fd itself (getdents64); elsewhere a
// directory stream reads it through a copy of fd, since closing the stream
// closes the descriptor it was given. When the descriptor table is full for
// that copy, makeRoom() may close descriptors of the caller's and say so
// (true), and the copy is tried again.
template <class Each, class MakeRoom>
[[nodiscard]] bool forEachEntry(int fd, Each&& each, [[maybe_unused]] MakeRoom&& makeRoom) {
#if VORN_LINUX_FAST_PATHS
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = sys::getdents64(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (!isDotOrDotDot(entry->d_name) && !detail::handOn(each, entry->d_name, entry->d_type)) return true;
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
    if (!isDotOrDotDot(entry->d_name) && !detail::handOn(each, entry->d_name, entry->d_type)) break;
  }
  ::closedir(dir);
  return complete;
#endif
}

template <class Each>
[[nodiscard]] bool forEachEntry(int fd, Each&& each) {
  return forEachEntry(fd, std::forward<Each>(each), [] { return false; });
}

// The same for the folder at path (a link on the way, or at its end,
// followed, as opendir follows it): each(dirFd, name, type) is handed the open
// folder too, for reading its entries relative to it; it is closed once the
// listing ends. Returns false when the folder cannot be opened or listed as
// far as each wanted.
template <class Each>
[[nodiscard]] bool forEachEntryOf(const std::filesystem::path& folder, Each&& each) {
  const int fd = sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  auto entry = [&](const char* name, unsigned char type) {
    if constexpr (std::is_same_v<std::invoke_result_t<Each&, int, const char*, unsigned char>, bool>) {
      return each(fd, name, type);
    } else {
      each(fd, name, type);
    }
  };
  const bool complete = forEachEntry(fd, entry);
  ::close(fd);
  return complete;
}

}  // namespace vorn
