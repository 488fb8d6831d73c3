#include "journal/clean_run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "journal/removal_journal.hpp"
#include "util/date_text.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting run tries again.
constexpr auto kRetry = std::chrono::milliseconds(50);

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string utcText(std::int64_t seconds) {
  return DateText::written(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)),
                           "%Y-%m-%d %H:%M:%S UTC", DateText::Zone::utc);
}

// "<pid> <started>\n" as the holder wrote it; what does not read stays unknown.
CleanRunLock::Busy holderOf(int fd) {
  CleanRunLock::Busy busy;
  char buffer[64] = {};
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return busy;
  long long pid = 0;
  long long started = 0;
  if (std::sscanf(buffer, "%lld %lld", &pid, &started) == 2 && pid > 0) {
    busy.pid = static_cast<pid_t>(pid);
    if (started > 0) busy.startedAt = started;
  }
  return busy;
}

bool tryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

std::string CleanRunLock::Busy::message() const {
  if (!pid) return L10n::t("clean.busy.unknown");
  return L10n::t("clean.busy", static_cast<long long>(*pid), startedAt ? utcText(*startedAt) : std::string("?"));
}

fs::path CleanRunLock::defaultFile(const fs::path& stateFolder) {
  // Beside the journal, in the same state folder.
  return RemovalJournal::defaultFile(stateFolder).parent_path() / "clean.lock";
}

std::variant<CleanRunLock, CleanRunLock::Busy> CleanRunLock::acquire(const fs::path& file,
                                                                     std::chrono::milliseconds wait) {
  // A folder that cannot be made is told by the open that follows.
  std::error_code ec;
  if (fs::create_directories(file.parent_path(), ec)) fs::permissions(file.parent_path(), fs::perms::owner_all, ec);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return CleanRunLock(-1);
  const auto deadline = Clock::now() + wait;
  while (!tryLock(fd)) {
    // A file system without such locks: no one can take one there.
    if (errno != EWOULDBLOCK) {
      ::close(fd);
      return CleanRunLock(-1);
    }
    if (Clock::now() >= deadline) {
      Busy busy = holderOf(fd);
      ::close(fd);
      return busy;
    }
    std::this_thread::sleep_for(kRetry);
  }
  const std::string record = fmt::format("{} {}\n", static_cast<long long>(::getpid()), nowSeconds());
  // The record only names the holder to a run that waits for it; without it
  // that run says that another run is going on, as it is.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, record.data(), record.size(), 0);
  return CleanRunLock(fd);
}

CleanRunLock::CleanRunLock(CleanRunLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

CleanRunLock& CleanRunLock::operator=(CleanRunLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

CleanRunLock::~CleanRunLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vorn
