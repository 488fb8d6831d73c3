#include "engine/process_probe.hpp"

#include <gtest/gtest.h>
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

TEST(LiveProcessProbe, MatchesWholeNamesLongerThanTheKernelShortNameAsExtendedExpressions) {
  test::TempTree tree;
  // 20 characters: the kernel's short name keeps only "com.example.bac".
  SleepingCopy sleeper(tree / "bin" / "com.example.backendx");
  ASSERT_TRUE(sleeper.started());
  const LiveProcessProbe probe;

  struct Case {
    const char* name;
    bool running;
  };
  const Case cases[] = {
      {"com.example.backendx", true},
      {"com.example.backend.", true},  // a dot stands for any character
      {R"(com\.example\.backendx)", true},
      {"nothing-at-all|com.example.backendx", true},
      {"com.example.backend", false},  // the whole name must match
      {"example.backendx", false},
      {"com.example.bac", false},        // the cut-short kernel name is not the name
      {"com.example.backendx(", false},  // an invalid expression matches nothing
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(probe.isRunning(c.name), c.running) << c.name;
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
