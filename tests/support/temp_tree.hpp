#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/folder_identity.hpp"

namespace vorn::test {

// A real temporary folder, removed with everything inside when it goes out of
// scope (permissions are restored first, so read-only fixtures go too).
class TempTree {
 public:
  TempTree();
  // A temporary folder made inside parent (for instance a memory file system).
  explicit TempTree(const std::filesystem::path& parent);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return root_ / rel; }

  // Creates rel (and its parents) as a folder; returns its path.
  std::filesystem::path dir(const std::filesystem::path& rel) const;
  // Creates rel (and its parents) as a file holding bytes of the given size.
  std::filesystem::path file(const std::filesystem::path& rel, std::size_t size = 0) const;
  // Writes text to rel, creating parents.
  std::filesystem::path write(const std::filesystem::path& rel, std::string_view text) const;
  // Creates a symbolic link at rel pointing to target (written as given).
  std::filesystem::path link(const std::filesystem::path& rel, const std::filesystem::path& target) const;

 private:
  std::filesystem::path root_;
};

// Allocated bytes of one entry itself (st_blocks * 512, links not followed).
std::int64_t allocatedSize(const std::filesystem::path& path);

// Allocated bytes of everything below folder (not the folder itself), counted
// by walking it here: each file once however many hard links it has (cargo
// links its outputs into place), as the sizer counts a file whose links all
// lie in the folder.
std::int64_t allocatedBytesBelow(const std::filesystem::path& folder);

// Sets the modification time of path (not following links) to secondsAgo before now.
void setModifiedSecondsAgo(const std::filesystem::path& path, std::int64_t secondsAgo);

// Sets or clears the immutable flag of path (which then can be neither
// changed nor removed, nor can entries inside a folder, even by root); false
// when the file system cannot. A flag set must be cleared before the tree goes.
bool setImmutable(const std::filesystem::path& path, bool on);

// Reads a whole file.
std::string readFile(const std::filesystem::path& path);

// Runs body in a forked child that has dropped root to an unprivileged user
// (nobody), so permission checks apply. The child's exit status is what body
// returns; a crash or an exception gives a non-zero status. Returns -1 when the
// privileges could not be dropped (the test should then be skipped).
int runUnprivileged(const std::function<int()>& body);

// Runs body in a forked child (privileges kept) and returns its exit status
// (what body returns), 128 + N when a signal N ended it. The child is killed
// by an alarm after patienceSeconds, so a body that hangs fails instead of
// hanging the suite. Under ThreadSanitizer the child may start threads only
// when this process has none of its own.
int runInChild(const std::function<int()>& body, unsigned patienceSeconds = 60);

// Lets the unprivileged user of runUnprivileged read, write and enter every
// folder from path up to (not including) "/" so that it can reach a fixture.
void openPathForEveryone(const std::filesystem::path& path);

// The rounds of a soak test: VORN_SOAK_ROUNDS when it is set to a positive
// number, all of which run (`make soak` sets thousands; the tsan test preset
// sets 25, since ThreadSanitizer reports a race from any run in which both
// accesses happen, whatever their order, and makes each round many times
// slower); else `fallback`, of which a slow machine (the sanitizers, a busy or
// a small one) runs at least `floor` and starts none once `budget` has passed,
// so that it tries fewer moments instead of running into the test's limit.
// VORN_SOAK_SECONDS, when set, is that budget (the sanitizer test presets,
// whose rounds are slow, spend less of CI's time on each test).
class SoakRounds {
 public:
  explicit SoakRounds(int fallback, std::chrono::seconds budget = std::chrono::seconds(60), int floor = 50);

  // Whether round `round`, counted from 0, is to run.
  bool runs(int round) const;

 private:
  int rounds_;
  bool bounded_;
  int floor_;
  std::chrono::steady_clock::time_point deadline_;
};

// Writes back the file system that holds path. While ext4 writes a new file
// back, the moment its reserved blocks become allocated ones can show in
// st_blocks as both or neither; a test that compares sizes of files it has
// just written settles them first (allocatedSize and allocatedBytesBelow do).
void writeBack(const std::filesystem::path& path);

// The identity (device and inode) of a folder, as the walker pool takes it;
// a test failure when the folder cannot be stated.
FolderIdentity folderIdentityOf(const std::filesystem::path& folder);

// Whether this process runs as root.
bool isRoot();

}  // namespace vorn::test
