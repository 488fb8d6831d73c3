#include "platform/folder_identity.hpp"

#include <sys/stat.h>

#include "platform/system_calls.hpp"

namespace vorn {

FolderIdentity identityOf(int fd) {
  struct stat st {};
  if (sys::fstat(fd, &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace vorn
