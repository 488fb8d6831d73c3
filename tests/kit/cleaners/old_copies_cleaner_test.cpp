#include "cleaners/old_copies_cleaner.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/sleeping_copy.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using Newest = OldCopiesCleaner::Newest;

OldCopiesCleaner cleanerFor(
    std::vector<fs::path> parents, std::vector<std::string> prefixes, Newest newest,
    PathsInUse inUse = [] { return std::vector<fs::path>{}; }) {
  return OldCopiesCleaner("srv", "Server", Family::macosGeneral, std::move(parents), std::move(prefixes), newest,
                          Level::safe, Reversibility::regenerable, RegenCost::redownload, std::move(inUse));
}

std::vector<std::string> idsOf(const std::vector<CleanTarget>& targets) {
  std::vector<std::string> ids;
  for (const auto& t : targets) ids.push_back(t.id());
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(OldCopiesCleaner, EveryCopyButTheNewestAcrossAllParents) {
  test::TempTree tree;
  // An editor's server copies in both of its layouts; the newest is the one
  // changed last, wherever it lies.
  tree.file("srv/bin/aaa111/node", 5000);
  tree.file("srv/bin/bbb222/node", 5000);
  tree.file("srv/cli/servers/Stable-ccc333/server/node", 5000);
  tree.file("srv/cli/servers/lru.json", 10);  // a file, not a copy
  tree.dir("srv/bin/.hidden");
  tree.link("srv/bin/linked", tree / "srv/bin/aaa111");
  test::setModifiedSecondsAgo(tree / "srv/bin/aaa111", 300);
  test::setModifiedSecondsAgo(tree / "srv/bin/bbb222", 200);
  test::setModifiedSecondsAgo(tree / "srv/cli/servers/Stable-ccc333", 100);
  const auto cleaner = cleanerFor({tree / "srv/bin", tree / "srv/cli/servers"}, {}, Newest::modified);
  const auto targets = cleaner.scan();
  EXPECT_EQ(idsOf(targets), (std::vector<std::string>{"srv/aaa111", "srv/bbb222"}));
  for (const auto& t : targets) {
    EXPECT_EQ(t.kind().paths().size(), 1u);
    EXPECT_EQ(t.sizeBytes(), test::allocatedSize(t.kind().paths()[0] / "node"));
    EXPECT_EQ(t.name(), "Server: " + t.kind().paths()[0].filename().string());
    EXPECT_EQ(t.level(), Level::safe);
    EXPECT_EQ(t.origin().rule, TargetOrigin::Rule::versionedRow);
    EXPECT_EQ(t.origin().keptVersion, "Stable-ccc333") << "says which copy stays";
  }

  // Made newer, the first copy is kept instead.
  test::setModifiedSecondsAgo(tree / "srv/bin/aaa111", 10);
  EXPECT_EQ(idsOf(cleaner.scan()), (std::vector<std::string>{"srv/Stable-ccc333", "srv/bbb222"}));
}

TEST(OldCopiesCleaner, NewestByVersionInTheName) {
  test::TempTree tree;
  for (const auto* v : {"toolchain@v0.0.1-go1.9.7.linux-amd64", "toolchain@v0.0.1-go1.21.5.linux-amd64",
                        "toolchain@v0.0.1-go1.22.0.linux-amd64", "other@v1.0.0"}) {
    tree.file(fs::path("mod/golang.org") / v / "bin/go", 4096);
  }
  // The oldest version was changed last: the version, not the date, decides.
  test::setModifiedSecondsAgo(tree / "mod/golang.org/toolchain@v0.0.1-go1.22.0.linux-amd64", 500);
  const auto targets = cleanerFor({tree / "mod/golang.org"}, {"toolchain@"}, Newest::version).scan();
  EXPECT_EQ(idsOf(targets), (std::vector<std::string>{"srv/toolchain@v0.0.1-go1.21.5.linux-amd64",
                                                      "srv/toolchain@v0.0.1-go1.9.7.linux-amd64"}));
  // Each says which version it is and which one stays.
  for (const auto& t : targets) {
    EXPECT_EQ(t.origin().rule, TargetOrigin::Rule::versionedRow);
    EXPECT_EQ(t.origin().keptVersion, "toolchain@v0.0.1-go1.22.0.linux-amd64") << t.id();
    EXPECT_EQ("srv/" + t.origin().version, t.id());
  }
}

TEST(OldCopiesCleaner, VersionNamesCompareNumbersAsNumbers) {
  struct Case {
    std::string a, b;
    bool less;
  };
  const std::vector<Case> cases{
      {"go1.9", "go1.21.0", true},
      {"go1.21.0", "go1.9", false},
      {"go1.21", "go1.21.1", true},
      {"1.010", "1.9", false},
      {"a", "b", true},
      {"go1.22.0", "go1.22.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(versionNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(OldCopiesCleaner, NothingWithOneCopyOrNone) {
  test::TempTree tree;
  EXPECT_TRUE(cleanerFor({tree / "missing"}, {}, Newest::modified).scan().empty());
  tree.file("srv/bin/only/node", 5000);
  EXPECT_TRUE(cleanerFor({tree / "srv/bin", tree / "missing"}, {}, Newest::modified).scan().empty());
}

TEST(OldCopiesCleaner, NeverACopyWhoseServerIsRunning) {
  test::TempTree tree;
  tree.file("srv/bin/old1/data", 5000);
  tree.file("srv/bin/new/data", 5000);
  test::setModifiedSecondsAgo(tree / "srv/bin/old1", 300);
  // An old copy still serving a window: its program runs from inside it.
  const test::SleepingCopy server(tree / "srv/bin/old2/node");
  ASSERT_TRUE(server.started());
  test::setModifiedSecondsAgo(tree / "srv/bin/old2", 200);
  const auto live = OldCopiesCleaner("srv", "Server", Family::macosGeneral, {tree / "srv/bin"}, {}, Newest::modified,
                                     Level::safe, Reversibility::regenerable, RegenCost::redownload);
  EXPECT_EQ(idsOf(live.scan()), std::vector<std::string>{"srv/old1"});
  // The same tree with nothing running offers both old copies.
  EXPECT_EQ(idsOf(cleanerFor({tree / "srv/bin"}, {}, Newest::modified).scan()),
            (std::vector<std::string>{"srv/old1", "srv/old2"}));
}

}  // namespace
}  // namespace vorn
