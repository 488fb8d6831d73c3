#include "support/temp_tree.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vorn::test {
namespace fs = std::filesystem;

TempTree::TempTree() : TempTree(fs::temp_directory_path()) {}

TempTree::TempTree(const fs::path& parent) {
  std::string tmpl = (parent / "vorn-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = fs::canonical(tmpl);
}

TempTree::~TempTree() {
  std::error_code ec;
  // Restore owner permissions on folders so that removal can enter them.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      ::chmod(it->path().c_str(), 0700);
    }
  }
  ::chmod(root_.c_str(), 0700);
  // A second pass catches folders that were unreadable during the first one.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink(ec) && it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
    }
  }
  fs::remove_all(root_, ec);
}

fs::path TempTree::dir(const fs::path& rel) const {
  fs::create_directories(root_ / rel);
  return root_ / rel;
}

fs::path TempTree::file(const fs::path& rel, std::size_t size) const {
  const auto p = root_ / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  const std::string block(4096, 'x');
  for (std::size_t left = size; left > 0;) {
    const std::size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return p;
}

fs::path TempTree::write(const fs::path& rel, std::string_view text) const {
  const auto p = root_ / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return p;
}

fs::path TempTree::link(const fs::path& rel, const fs::path& target) const {
  const auto p = root_ / rel;
  fs::create_directories(p.parent_path());
  fs::create_symlink(target, p);
  return p;
}

void writeBack(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;  // a link or a special file: nothing of its own to settle
  ::syncfs(fd);
  ::close(fd);
}

std::int64_t allocatedSize(const fs::path& path) {
  writeBack(path.parent_path());
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_blocks) * 512;
}

std::int64_t allocatedBytesBelow(const fs::path& folder) {
  writeBack(folder);
  std::int64_t total = 0;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) continue;
    total += static_cast<std::int64_t>(st.st_blocks) * 512;
  }
  return total;
}

void setModifiedSecondsAgo(const fs::path& path, std::int64_t secondsAgo) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= secondsAgo;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

SoakRounds::SoakRounds(int fallback, std::chrono::seconds budget, int floor)
    : rounds_(fallback), bounded_(true), floor_(floor) {
  if (const char* seconds = std::getenv("VORN_SOAK_SECONDS"); seconds != nullptr && std::atoi(seconds) > 0)
    budget = std::chrono::seconds(std::atoi(seconds));
  deadline_ = std::chrono::steady_clock::now() + budget;
  const char* text = std::getenv("VORN_SOAK_ROUNDS");
  if (const int rounds = text != nullptr ? std::atoi(text) : 0; rounds > 0) {
    rounds_ = rounds;
    bounded_ = false;
  }
}

bool SoakRounds::runs(int round) const {
  if (round >= rounds_) return false;
  return !bounded_ || round < floor_ || std::chrono::steady_clock::now() < deadline_;
}

FolderIdentity folderIdentityOf(const fs::path& folder) {
  struct stat st {};
  EXPECT_EQ(::stat(folder.c_str(), &st), 0) << folder;
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool isRoot() { return ::geteuid() == 0; }

bool setImmutable(const fs::path& path, bool on) {
#ifndef __linux__
  (void)path;
  (void)on;
  return false;
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
#endif
}

int runUnprivileged(const std::function<int()>& body) {
  const passwd* pw = ::getpwnam("nobody");
  const uid_t uid = pw != nullptr ? pw->pw_uid : 65534;
  const gid_t gid = pw != nullptr ? pw->pw_gid : 65534;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(200);
    }
    int rc = 1;
    try {
      rc = body();
    } catch (...) {
      rc = 201;
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 200 ? -1 : WEXITSTATUS(status);
  return 202;
}

int runInChild(const std::function<int()>& body, unsigned patienceSeconds) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::alarm(patienceSeconds);
    int rc = 1;
    try {
      rc = body();
    } catch (...) {
      rc = 201;
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

void openPathForEveryone(const fs::path& path) {
  for (fs::path p = path; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ::chmod(p.c_str(), (st.st_mode & 07777) | 0777);
  }
}

}  // namespace vorn::test
