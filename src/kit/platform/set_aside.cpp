#include "platform/set_aside.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "platform/system_calls.hpp"
#include "util/date_text.hpp"

namespace vorn {
namespace {

// How many names with one stamp are tried; more set aside in one second means
// something else is wrong.
constexpr int kMostNames = 1000;

std::filesystem::path asideName(const std::filesystem::path& file, std::string_view label, const std::string& stamp,
                                int n) {
  std::filesystem::path aside = file;
  aside += n == 1 ? fmt::format(".{}-{}", label, stamp) : fmt::format(".{}-{}-{}", label, stamp, n);
  return aside;
}

}  // namespace

std::string compactUtcStamp(std::chrono::system_clock::time_point at) {
  return DateText::written(at, "%Y%m%dT%H%M%SZ", DateText::Zone::utc);
}

std::optional<std::filesystem::path> setAsideFile(const std::filesystem::path& file, std::string_view label,
                                                  std::error_code& error) {
  const std::string stamp = compactUtcStamp(std::chrono::system_clock::now());
  // A rename that never replaces: two programs setting aside at once cannot
  // overwrite each other's copy, and no check comes apart from the rename.
  for (int n = 1; n < kMostNames; ++n) {
    std::filesystem::path aside = asideName(file, label, stamp, n);
    const int err = sys::renameNoReplace(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str());
    if (err == 0) {
      error.clear();
      return aside;
    }
    if (err != EEXIST) {
      error.assign(err, std::generic_category());
      return std::nullopt;
    }
  }
  error = std::make_error_code(std::errc::file_exists);
  return std::nullopt;
}

std::optional<std::filesystem::path> setAsideFile(const std::filesystem::path& file, std::string_view label) {
  std::error_code error;
  return setAsideFile(file, label, error);
}

std::filesystem::path freeAsideName(const std::filesystem::path& file, std::string_view label) {
  const std::string stamp = compactUtcStamp(std::chrono::system_clock::now());
  std::filesystem::path candidate = asideName(file, label, stamp, 1);
  struct stat st {};
  for (int n = 2; sys::fstatat(AT_FDCWD, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && n < kMostNames; ++n) {
    candidate = asideName(file, label, stamp, n);
  }
  return candidate;
}

}  // namespace vorn
