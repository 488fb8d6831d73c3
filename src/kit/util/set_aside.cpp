#include "util/set_aside.hpp"

#include <ctime>

#include <fmt/format.h>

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
  std::filesystem::path aside = file;
  aside += fmt::format(".{}-{}", label, stamp);
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside)); ++n) {
    aside = file;
    aside += fmt::format(".{}-{}-{}", label, stamp, n);
  }
  std::error_code ec;
  std::filesystem::rename(file, aside, ec);
  if (ec) return std::nullopt;
  return aside;
}

}  // namespace vorn
