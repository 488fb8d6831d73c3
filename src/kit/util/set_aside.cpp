#include "util/set_aside.hpp"

#include <ctime>

#include <fmt/format.h>

#include "platform/system_calls.hpp"

namespace vorn {

std::string compactUtcStamp(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

std::optional<std::filesystem::path> setAsideFile(const std::filesystem::path& file, std::string_view label) {
  const std::string stamp = compactUtcStamp(std::chrono::system_clock::now());
  // A rename that never replaces: two programs setting aside at once cannot
  // overwrite each other's copy, and no check comes apart from the rename.
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = file;
    aside += n == 1 ? fmt::format(".{}-{}", label, stamp) : fmt::format(".{}-{}-{}", label, stamp, n);
    const int err = sys::renameNoReplace(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str());
    if (err == 0) return aside;
    if (err != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vorn
