#include "platform/process_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/regular_file.hpp"

namespace vorn {
namespace {

TEST(ProcessFolders, NumberNamesAreDigitsOnly) {
  for (const char* yes : {"1", "42", "0012"}) EXPECT_TRUE(ProcessFolders::isNumberName(yes)) << yes;
  for (const char* no : {"", "self", "12a", "-1", " 1", "thread-self"}) {
    EXPECT_FALSE(ProcessFolders::isNumberName(no)) << no;
  }
}

// This process is among those handed over, with its own folder and owner;
// an each that returns false sees no more processes.
TEST(ProcessFolders, HandsOverEveryRunningProcessWithItsFolderUntilEachHasSeenEnough) {
#if !defined(__linux__)
  GTEST_SKIP() << "no /proc on this system";
#endif
  const std::string self = std::to_string(::getpid());
  bool seenSelf = false;
  ProcessFolders::forEach([&](int pidFd, std::string_view pid) {
    if (pid != self) return true;
    seenSelf = true;
    EXPECT_EQ(ProcessFolders::ownerOf(pidFd), ::geteuid());
    const auto status = readRegularFileAt(pidFd, "status", 64 * 1024);
    EXPECT_TRUE(status && status->find("\nPid:\t" + self + "\n") != std::string::npos);
    return true;
  });
  EXPECT_TRUE(seenSelf);

  std::size_t handed = 0;
  ProcessFolders::forEach([&](int, std::string_view) { return ++handed < 1; });
  EXPECT_EQ(handed, 1u);
}

}  // namespace
}  // namespace vorn
