/*
 * Walks temporary folder trees with WalkerPool::Search and checks which folders are visited, how
 * often, with what context and how many at once. A test adds root folders with an identity and a
 * depth of 0; the visit callback lists its folder and enters the sub-folders, handing down the
 * depth plus one. Visits may overlap, so they record under a lock, and the tests read the record
 * only after wait(). The pool and what the callback captures are declared ahead of the search, so
 * they outlive it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/folder_entries.hpp"
#include "platform/walker_pool.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// What a search saw: every folder visited, as "<tree>:<relative>", with the
// depth its context said.
struct SearchVisits {
  std::mutex lock;
  // A multiset keeps a second visit to the same folder, where a set would hide it.
  std::multiset<std::string> seen;
  bool contextsAgree = true;
};

// A visit that enters every sub-folder the listing names, and `alsoEnter` in
// every folder (a name that may be a link), handing down its depth.
void enterEverything(SearchedFolder& folder, SearchVisits& visits, const std::string& alsoEnter = {}) {
  std::vector<std::string> folders;
  std::size_t entries = 0;
  EXPECT_TRUE(forEachEntry(folder.fd(), [&](const char* name, unsigned char type) {
    ++entries;
    // A link is listed as DT_LNK, so it is not collected here and is entered only when alsoEnter
    // names it.
    if (type == DT_DIR) folders.emplace_back(name);
  }));
  folder.listed(entries);
  if (!alsoEnter.empty()) folders.push_back(alsoEnter);
  // The cast is unchecked: it holds because the tests hand add() a shared const int and the
  // enter() below does the same. A null context would be dereferenced.
  const int depth = *std::static_pointer_cast<const int>(folder.context());
  const auto slashes = std::count(folder.relative().begin(), folder.relative().end(), '/');
  // The root has an empty relative path and depth 0; "a" has no slash and depth 1, "a/b/c" has two
  // and depth 3.
  const int expected = folder.relative().empty() ? 0 : static_cast<int>(slashes) + 1;
  {
    const std::lock_guard guard(visits.lock);
    visits.seen.insert(std::to_string(folder.root()) + ":" + folder.relative());
    visits.contextsAgree = visits.contextsAgree && depth == expected;
  }
  for (const auto& name : folders) {
    folder.enter(folder.relative().empty() ? name : folder.relative() + "/" + name,
                 std::make_shared<const int>(depth + 1));
  }
}

const std::vector<WalkerPoolOptions> kSearchPools{
    WalkerPoolOptions{3, true, 0, false},   // private descriptor tables
    WalkerPoolOptions{2, false, 2, false},  // one shared table, a tiny budget
    WalkerPoolOptions{0, false, 4, true},   // no walkers: the caller visits
};

TEST(WalkerPoolSearch, VisitsEveryFolderOnceAndFollowsNoLink) {
  TempTree t;
  for (const char* f : {"a/b/c/x", "a/b/d/y", "a/e/z", "f/w", "g/h/i/j/k/v"}) t.file(fs::path("one") / f, 10);
  t.file("two/p/q", 10);
  t.file("outside/secret/s", 10);
  t.link("one/a/escape", t / "outside");  // a link to a folder, entered by name: never visited
  const std::set<std::string> folders{"0:",  "0:a",   "0:a/b",   "0:a/b/c",   "0:a/b/d",     "0:a/e", "0:f",
                                      "0:g", "0:g/h", "0:g/h/i", "0:g/h/i/j", "0:g/h/i/j/k", "1:",    "1:p"};
  for (const auto& options : kSearchPools) {
    for (const std::size_t mostAtOnce : {0, 1}) {
      WalkerPool pool(options);
      SearchVisits visits;
      WalkerPool::Search search(
          pool, [&](SearchedFolder& f) { enterEverything(f, visits, "escape"); }, mostAtOnce);
      // Roots are numbered in the order they are added, hence the prefix 0 for "one" and 1 for
      // "two" in the expected set.
      search.add(t / "one", test::folderIdentityOf(t / "one"), std::make_shared<const int>(0));
      search.add(t / "two", test::folderIdentityOf(t / "two"), std::make_shared<const int>(0));
      search.wait();
      EXPECT_EQ(std::set<std::string>(visits.seen.begin(), visits.seen.end()), folders)
          << options.walkers << " walkers, " << mostAtOnce << " at once";
      EXPECT_EQ(visits.seen.size(), folders.size());  // each once
      EXPECT_TRUE(visits.contextsAgree);
    }
  }
}

TEST(WalkerPoolSearch, ARootThatIsNotTheFolderNamedIsNotVisited) {
  TempTree t;
  t.dir("root/sub");
  t.dir("other");
  WalkerPool pool(WalkerPoolOptions{2, true, 0, false});
  SearchVisits visits;
  WalkerPool::Search search(pool, [&](SearchedFolder& f) { enterEverything(f, visits); });
  search.add(t / "root", test::folderIdentityOf(t / "other"),
             std::make_shared<const int>(0));  // replaced since it was seen
  search.add(t / "missing", {}, std::make_shared<const int>(0));
  search.wait();
  EXPECT_TRUE(visits.seen.empty());
}

TEST(WalkerPoolSearch, VisitsFoldersDeeperThanPathMax) {
  TempTree t;
  const std::string name(200, 'd');
  // A level adds 201 bytes, name and slash. With a PATH_MAX of 4096 that is 8192 / 201 = 40, plus
  // 2: 42 levels and 8442 bytes, more than twice the limit.
  const int levels = 2 * PATH_MAX / 201 + 2;
  int fd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    // Going down by descriptor keeps the path in a call to one name; the full path would fail with
    // ENAMETOOLONG. The child is opened before its parent is closed, since openat resolves against
    // the parent.
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
  for (const auto& options : kSearchPools) {
    WalkerPool pool(options);
    SearchVisits visits;
    WalkerPool::Search search(pool, [&](SearchedFolder& f) { enterEverything(f, visits); });
    search.add(t.root(), test::folderIdentityOf(t.root()), std::make_shared<const int>(0));
    search.wait();
    EXPECT_EQ(visits.seen.size(), static_cast<std::size_t>(levels) + 1) << options.walkers << " walkers";
    EXPECT_TRUE(visits.contextsAgree);
  }
}

TEST(WalkerPoolSearch, AVisitThatThrowsEndsTheSearchAndThePoolGoesOn) {
  TempTree t;
  for (int i = 0; i < 40; ++i) t.file("root/f" + std::to_string(i) + "/g/x", 4096);
  for (const auto& options : kSearchPools) {
    WalkerPool pool(options);
    std::atomic<int> visited{0};
    {
      WalkerPool::Search search(pool, [&](SearchedFolder& f) {
        ++visited;
        if (f.relative() == "f7") throw std::runtime_error("no room");
        SearchVisits ignored;
        enterEverything(f, ignored);
      });
      search.add(t / "root", test::folderIdentityOf(t / "root"), std::make_shared<const int>(0));
      EXPECT_THROW(search.wait(), std::runtime_error);
      search.wait();  // thrown once
    }
    EXPECT_LT(visited.load(), 81);  // what was left when it threw is dropped
    // Uses the same pool after the search is gone, to show that the exception left it working. The
    // files alone come to 40 * 4096 = 163840 bytes.
    const auto total = pool.sumBelow(t / "root", test::folderIdentityOf(t / "root"));
    EXPECT_FALSE(total.hadErrors);
    EXPECT_GE(total.bytes, 40 * 4096);
  }
}

TEST(WalkerPoolSearch, MostAtOnceBoundsTheVisitsAtOnce) {
  TempTree t;
  for (int i = 0; i < 64; ++i) t.dir("root/f" + std::to_string(i) + "/g");
  // More walkers than the bound of 2 given to the search, so the pool's size is not what keeps the
  // visits down.
  WalkerPool pool(WalkerPoolOptions{4, true, 0, false});
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  SearchVisits visits;
  WalkerPool::Search search(
      pool,
      [&](SearchedFolder& f) {
        const int at = ++now;
        int seen = most.load();
        // Raises most to this visit's count unless another has stored as much. A failed exchange
        // reloads seen, so a lower count never overwrites a higher one.
        while (at > seen && !most.compare_exchange_weak(seen, at)) {
        }
        enterEverything(f, visits);
        --now;
      },
      2);
  search.add(t / "root", test::folderIdentityOf(t / "root"), std::make_shared<const int>(0));
  search.wait();
  // The root, 64 folders and a g in each make 129: holding visits back must not lose one.
  EXPECT_EQ(visits.seen.size(), 129u);
  EXPECT_LE(most.load(), 2);
}

}  // namespace
}  // namespace vorn
