#include "platform/process_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tuple>

#include "platform/folder_entries.hpp"
#include "platform/system_calls.hpp"

namespace vorn::ProcessFolders {

bool isNumberName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void forEach([[maybe_unused]] const std::function<bool(int pidFd, std::string_view pid)>& each) {
#if defined(__linux__)
  // Processes come and go while /proc is listed; one cut short by that has
  // told of those that were there, which is all any reading of it can say.
  std::ignore = forEachEntryOf("/proc", [&](int procFd, const char* name, unsigned char) {
    if (!isNumberName(name)) return true;
    const int pidFd = sys::openat(procFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pidFd < 0) return true;  // the process has just ended
    const bool more = each(pidFd, name);
    ::close(pidFd);
    return more;
  });
#endif
}

std::optional<uid_t> ownerOf(int pidFd) {
  struct stat st {};
  if (sys::fstat(pidFd, &st) != 0) return std::nullopt;
  return st.st_uid;
}

}  // namespace vorn::ProcessFolders
