#include "platform/process_files.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/process_probe.hpp"
#include "support/real_tool.hpp"
#include "support/running_program.hpp"
#include "support/sleeping_copy.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

using test::RunningProgram;
using test::SleepingCopy;

// Opens (and keeps open) or maps (and closes) the file argv[1], then says it is ready.
constexpr const char* kHolder = R"(
import mmap, sys, time
f = open(sys.argv[2], "rb")
if sys.argv[1] == "map":
    m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    f.close()
open(sys.argv[-1], "w").close()
time.sleep(600)
)";
constexpr const char* kReady = "import sys, time; open(sys.argv[-1], 'w').close(); time.sleep(600)";

// Each way a program uses a folder, none of which its command line shows.
TEST(ProcessFiles, AProgramUsesAFolderByItsExecutableWorkingFolderOpenMappedFilesOrTheLinkItWasStartedBy) {
  test::TempTree tree;
  const fs::path uses = tree.dir("uses");
  tree.file("uses/held.bin", 8192);
  tree.file("uses/mapped.bin", 8192);
  tree.dir("uses/work");
  tree.dir("elsewhere");
  ASSERT_TRUE(test::toolSucceeds("python3", {"-m", "venv", (tree / "proj/.venv").string()}));

  struct Case {
    const char* what;
    fs::path folder;
    std::function<std::shared_ptr<void>()> start;  // the running program, ended when released
  };
  const auto running = [&](std::vector<std::string> argv, const fs::path& cwd, std::vector<std::string> env = {}) {
    auto* program = new RunningProgram(std::move(argv), cwd, std::move(env));
    EXPECT_TRUE(program->started());
    return std::shared_ptr<void>(program);
  };
  const std::vector<Case> cases{
      {"an executable started by its bare name through PATH", tree / "asdf/installs/nodejs/16.0.0",
       [&] {
         auto* copy = new SleepingCopy(tree / "asdf/installs/nodejs/16.0.0/bin/node", {}, std::nullopt,
                                       SleepingCopy::Start::byNameThroughPath);
         EXPECT_TRUE(copy->started());
         return std::shared_ptr<void>(copy);
       }},
      {"a working folder", uses,
       [&] {
         auto* copy = new SleepingCopy(tree / "elsewhere/worker", uses / "work");
         EXPECT_TRUE(copy->started());
         return std::shared_ptr<void>(copy);
       }},
      {"an open file", uses,
       [&] {
         return running({"python3", "-c", kHolder, "open", (uses / "held.bin").string()}, tree / "elsewhere");
       }},
      {"a mapped file whose descriptor is closed", uses,
       [&] {
         return running({"python3", "-c", kHolder, "map", (uses / "mapped.bin").string()}, tree / "elsewhere");
       }},
      // A virtual environment's python is a link the kernel resolves: its
      // executable lies outside, and only the path it was started by names it.
      {"a venv's python started by a relative path", tree / "proj/.venv",
       [&] {
         return running({".venv/bin/python", "-c", kReady}, tree / "proj");
       }},
      {"a venv's python started by name on its PATH", tree / "proj/.venv",
       [&] {
         return running({"python", "-c", kReady}, tree / "elsewhere",
                        {"PATH=" + (tree / "proj/.venv/bin").string() + ":/usr/bin:/bin"});
       }},
  };
  const LiveProcessProbe probe;
  for (const auto& c : cases) {
    EXPECT_FALSE(ProcessFiles::anyInside(ProcessFiles::ofThisUser(), c.folder)) << c.what << ": used before it ran";
    {
      const auto program = c.start();
      EXPECT_TRUE(ProcessFiles::anyInside(ProcessFiles::ofThisUser(), c.folder)) << c.what;
      EXPECT_TRUE(ProcessFiles::anyInside(probe.pathsInUse(), c.folder)) << c.what;
      // The folder's neighbour with a longer name is not it.
      EXPECT_FALSE(ProcessFiles::anyInside(ProcessFiles::ofThisUser(), c.folder.string() + "x")) << c.what;
    }
    EXPECT_FALSE(ProcessFiles::anyInside(ProcessFiles::ofThisUser(), c.folder)) << c.what << ": used after it ended";
  }
}

}  // namespace
}  // namespace vorn
