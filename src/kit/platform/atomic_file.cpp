#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <random>
#include <string>

namespace vorn {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Fills the file with bytes, with the given permission bits, and flushes it.
std::error_code fill(int fd, mode_t mode, std::string_view bytes) {
  if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) return lastError();
  return {};
}

std::string temporaryName(const std::filesystem::path& target, std::string_view suffix) {
  return (target.parent_path() / ("." + target.filename().string() + "." + std::string(suffix))).string();
}

// Writes bytes into an unnamed file in target's folder and names it only once
// it is complete: a process killed while writing leaves nothing behind, as
// the system reclaims an unnamed file with its last descriptor. The name is
// then the temporary `name` that is renamed over target. Nothing when the
// file system has no unnamed files, or the file cannot be named (no /proc):
// the caller then writes a named temporary.
std::optional<std::error_code> writeUnnamed(const std::filesystem::path& target, mode_t mode, std::string_view bytes,
                                            std::string& name) {
  const int fd = ::open(target.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    return lastError();
  }
  std::error_code error = fill(fd, mode, bytes);
  std::optional<std::error_code> result = error;
  if (!error) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::random_device entropy;
    std::mt19937 rng(entropy());
    result = std::nullopt;
    for (int attempt = 0; attempt < 16; ++attempt) {
      name = temporaryName(target, std::to_string(rng() % 1000000000));
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        result = std::error_code();
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  ::close(fd);
  return result;
}

// The same with a named temporary from the start, for file systems without
// unnamed files; a process killed while writing leaves it behind.
std::error_code writeNamed(const std::filesystem::path& target, mode_t mode, std::string_view bytes,
                           std::string& name) {
  name = temporaryName(target, "XXXXXX");
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return lastError();
  std::error_code error = fill(fd, mode, bytes);
  if (::close(fd) != 0 && !error) error = lastError();
  if (error) ::unlink(name.c_str());
  return error;
}

// Removes the temporaries of earlier writes to target that were killed
// before their rename. A write takes milliseconds, so one whose temporary
// has not changed for a minute is gone for good; a younger one may belong to
// a write still running in another process and stays.
void sweepAbandoned(const std::filesystem::path& target) {
  const std::string prefix = "." + target.filename().string() + ".";
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || it->is_symlink(entryError)) continue;
    const auto changed = it->last_write_time(entryError);
    if (!entryError && now - changed > std::chrono::minutes(1)) std::filesystem::remove(it->path(), entryError);
  }
}

}  // namespace

std::error_code writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  std::string name;
  std::error_code error;
  if (const auto unnamed = writeUnnamed(target, mode, bytes, name)) {
    error = *unnamed;
  } else {
    error = writeNamed(target, mode, bytes, name);
  }
  if (error) return error;
  if (::rename(name.c_str(), target.c_str()) != 0) {
    error = lastError();
    ::unlink(name.c_str());
    return error;
  }
  sweepAbandoned(target);
  // Make the rename itself durable.
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::error_code writeSettingsFile(std::filesystem::path target, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return ec;
  if (std::filesystem::is_symlink(target, ec)) {
    auto resolved = std::filesystem::canonical(target, ec);
    if (!ec) target = resolved;
  }
  return writeFileAtomically(target, bytes);
}

}  // namespace vorn
