#pragma once

#include <sys/stat.h>

#include <ctime>

namespace vorn {

// The modification time a stat call reports, under the name each system gives it.
inline const timespec& modificationTime(const struct stat& st) {
#if defined(__APPLE__)
  return st.st_mtimespec;
#else
  return st.st_mtim;
#endif
}

}  // namespace vorn
