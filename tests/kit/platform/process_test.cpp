#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// A program that hangs is ended at its time limit: asked first (SIGTERM), then
// killed if it does not heed that, with what it started in the background;
// what it printed so far is kept.
TEST(Process, AProgramPastItsTimeLimitIsEnded) {
  using namespace std::chrono_literals;
  struct Case {
    const char* script;
    StdStreams streams;
    int status;
  };
  const std::vector<Case> cases{
      {"echo started; exec sleep 60", StdStreams::captureOutput, 128 + SIGTERM},
      {"trap '' TERM; echo started; sleep 60; sleep 60", StdStreams::captureOutput, 128 + SIGKILL},
      {"sleep 60 & echo $! > \"$0\"; echo started; wait", StdStreams::captureOutput, 128 + SIGTERM},
      {"exec sleep 60", StdStreams::discard, 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    test::TempTree tree;
    const auto pidFile = tree / "background.pid";
    const auto started = std::chrono::steady_clock::now();
    const auto r = runProcess("/bin/sh", {"-c", c.script, pidFile.string()}, c.streams, {}, 300ms);
    // Far below the minute the program would run: it was ended, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << c.script;
    EXPECT_TRUE(r.timedOut) << c.script;
    EXPECT_EQ(r.exitStatus, c.status) << c.script;
    if (c.streams == StdStreams::captureOutput) {
      EXPECT_EQ(r.output, "started\n") << c.script;
    }
    if (std::filesystem::exists(pidFile)) {
      const pid_t background = std::stoi(test::readFile(pidFile));
      // Gone, or a zombie that waits for whoever adopted it to reap it.
      const auto ended = [background] {
        if (::kill(background, 0) != 0) return true;
        const std::string stat = test::readFile("/proc/" + std::to_string(background) + "/stat");
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
      };
      bool gone = false;
      for (int i = 0; i < 500 && !gone; ++i) {
        gone = ended();
        if (!gone) std::this_thread::sleep_for(10ms);
      }
      EXPECT_TRUE(gone) << "the background program went with its group";
    }
  }
  const auto quick = runProcess("/bin/sh", {"-c", "echo fine"}, StdStreams::captureOutput, {}, 300ms);
  EXPECT_FALSE(quick.timedOut);
  EXPECT_EQ(quick.exitStatus, 0);
}

}  // namespace
}  // namespace vorn
