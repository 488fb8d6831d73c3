#include "engine/process_probe.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/sleeping_copy.hpp"
#include "support/temp_tree.hpp"

extern char** environ;

namespace vorn {
namespace {
namespace fs = std::filesystem;

using test::SleepingCopy;

TEST(LiveProcessProbe, MatchesPlainWholeNamesLongerThanTheKernelShortName) {
  test::TempTree tree;
  // 20 characters: the kernel's short name keeps only "com.example.bac".
  SleepingCopy sleeper(tree / "bin" / "com.example.backendx");
  // Names as applications have them, with the characters regular
  // expressions treat specially.
  SleepingCopy beta(tree / "Foo (Beta)");
  SleepingCopy dotted(tree / "My.App");
  ASSERT_TRUE(sleeper.started() && beta.started() && dotted.started());
  const LiveProcessProbe probe;

  struct Case {
    const char* name;
    bool running;
  };
  const Case cases[] = {
      {"com.example.backendx", true},
      {"Foo (Beta)", true},
      {"My.App", true},
      {"com.example.backend.", false},  // a dot is a dot
      {"My.Ap.", false},
      {"MyxApp", false},
      {R"(com\.example\.backendx)", false},
      {"nothing-at-all|com.example.backendx", false},
      {"Foo .Beta.", false},
      {"com.example.backend", false},  // the whole name must match
      {"example.backendx", false},
      {"com.example.bac", false},  // the cut-short kernel name is not the name
      {"com.example.backendx(", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(probe.isRunning(c.name), c.running) << c.name;
}

// Another user's java must not hold up my Gradle clean; root sees everyone's.
TEST(LiveProcessProbe, LooksOnlyAtTheRunningUsersOwnProcesses) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start processes as other users";
  // getpwnam answers in one shared record, so each uid is taken at once.
  const passwd* user = ::getpwnam("daemon");
  if (user == nullptr) GTEST_SKIP() << "needs the user daemon";
  const uid_t daemonUid = user->pw_uid;
  user = ::getpwnam("nobody");
  if (user == nullptr) GTEST_SKIP() << "needs the user nobody";
  const uid_t nobodyUid = user->pw_uid;
  test::TempTree tree;
  test::openPathForEveryone(tree.root());
  SleepingCopy theirs(tree / "theirs/vorn-theirs-java", {}, daemonUid);
  SleepingCopy mine(tree / "mine/vorn-my-java", {}, nobodyUid);
  ASSERT_TRUE(theirs.started() && mine.started());

  const LiveProcessProbe probe;
  EXPECT_TRUE(probe.isRunning("vorn-theirs-java"));
  EXPECT_TRUE(probe.isRunningUnder((tree / "theirs").string()));
  // As nobody: the daemon's process is not ours, nobody's own is.
  const int rc = test::runUnprivileged([&] {
    int wrong = 0;
    if (probe.isRunning("vorn-theirs-java")) wrong |= 1;
    if (probe.isRunningUnder((tree / "theirs").string())) wrong |= 2;
    if (!probe.isRunning("vorn-my-java")) wrong |= 4;
    if (!probe.isRunningUnder((tree / "mine").string())) wrong |= 8;
    return wrong;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
}

TEST(LiveProcessProbe, FindsAProcessStartedFromInsideABundleByItsPathFragment) {
  test::TempTree tree;
  const fs::path macos = tree / "Applications" / "Foo.app" / "Contents" / "MacOS";
  SleepingCopy sleeper(macos / "Foo");
  ASSERT_TRUE(sleeper.started());
  const LiveProcessProbe probe;

  EXPECT_TRUE(probe.isRunningUnder(macos.string()));
  EXPECT_TRUE(probe.isRunningUnder("Foo.app/Contents/MacOS/Foo 600"));
  EXPECT_FALSE(probe.isRunningUnder((tree / "Applications" / "Bar.app" / "Contents" / "MacOS").string()));
  EXPECT_FALSE(probe.isRunningUnder((macos / "Foo 601").string()));
  EXPECT_FALSE(probe.isRunningUnder(""));
}

TEST(StubProcessProbe, NamesMatchExactlyAndFragmentsMatchEitherWay) {
  const StubProcessProbe probe({"Xcode", "com.docker.backend"}, {"/Applications/Foo.app/Contents/MacOS"});

  EXPECT_TRUE(probe.isRunning("Xcode"));
  EXPECT_TRUE(probe.isRunning("com.docker.backend"));
  EXPECT_FALSE(probe.isRunning("xcode"));
  EXPECT_FALSE(probe.isRunning("com.docker.backen."));

  EXPECT_TRUE(probe.isRunningUnder("Foo.app"));
  EXPECT_TRUE(probe.isRunningUnder("/Applications/Foo.app/Contents/MacOS/Foo --flag"));
  EXPECT_FALSE(probe.isRunningUnder("Bar.app"));
  EXPECT_FALSE(probe.isRunningUnder(""));
}

}  // namespace
}  // namespace vorn
