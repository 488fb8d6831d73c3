#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {

TEST(Process, CapturesOutputAndTheExitStatus) {
  const auto r = runProcess("/bin/sh", {"-c", "printf 'two\\nlines'; exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.output, "two\nlines");
  EXPECT_FALSE(runProcess("/nonexistent/program", {}).started);
}

TEST(Process, AProgramThatPrintsWithoutEndIsStoppedAtTheCap) {
  if (::access("/usr/bin/yes", X_OK) != 0) GTEST_SKIP() << "no yes here";
  // In a child with patience: a reader that never stops fails instead of hanging.
  const int rc = test::runInChild([] {
    const auto r = runProcess("/usr/bin/yes", {});
    if (!r.started || r.exitStatus != 128 + SIGKILL) return 1;
    if (r.output.size() != 64u * 1024 * 1024) return 2;
    return r.output.starts_with("y\ny\n") ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace vorn
