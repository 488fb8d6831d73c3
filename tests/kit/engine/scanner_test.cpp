#include "engine/scanner.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>

#include "model/environment.hpp"
#include "support/reference_dedup.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using test::describe;
using Targets = std::vector<CleanTarget>;

// Long enough never to be reached by a scanner that works, even under
// sanitizers on a loaded machine; short enough that one that does not fails
// instead of hanging the suite.
constexpr auto kPatience = std::chrono::seconds(60);

CleanTarget pathTarget(std::string id, std::vector<fs::path> paths, std::int64_t size = 100, std::string notes = "") {
  return CleanTarget(std::move(id), "name", Family::devMisc, CleanKind::path(std::move(paths)), size,
                     Reversibility::regenerable, RegenCost::rebuild, Level::safe, std::move(notes));
}

CleanTarget commandTarget(std::string id, std::string line) {
  return CleanTarget(std::move(id), "tool", Family::jsPackages, CleanKind::command(std::move(line)), 0,
                     Reversibility::userData, RegenCost::redownload, Level::moderate, "unknown");
}

std::vector<std::string> sortedDescription(const Targets& targets) {
  auto lines = describe(targets);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class ScannerDedup : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.file("x/y/f", 4096);
    tree_.file("x/b", 4096);
    tree_.file("x/bc", 4096);
    tree_.file("z/f", 8192);
    tree_.dir("empty");
    tree_.link("l", tree_ / "x");
  }
  // A path below the tree exactly as written, dots and slashes included.
  fs::path at(const std::string& rel) const { return fs::path(tree_.root().native() + "/" + rel); }

  test::TempTree tree_;
};

TEST_F(ScannerDedup, EdgeCases) {
  const std::int64_t zSize = test::allocatedSize(tree_ / "z/f");
  ASSERT_GT(zSize, 0);
  struct Case {
    std::string what;
    Targets in;
    Targets out;
  };
  const std::vector<Case> cases{
      {"an outer path stays; the inner target, left with nothing, goes",
       {pathTarget("A", {at("x")}, 100), pathTarget("B", {at("x/y")}, 50)},
       {pathTarget("A", {at("x")}, 100)}},
      {"a target losing one path keeps the rest, measured again, with its own notes",
       {pathTarget("A", {at("x/y"), at("z")}, 10, "own"), pathTarget("B", {at("x")}, 20)},
       {pathTarget("A", {at("z")}, zSize, "own"), pathTarget("B", {at("x")}, 20)}},
      {"an equal path goes to the smallest id only",
       {pathTarget("b", {at("x")}), pathTarget("a", {at("x")})},
       {pathTarget("a", {at("x")})}},
      {"ids compare as byte strings",
       {pathTarget("a", {at("x")}), pathTarget("B", {at("x")}), pathTarget("\xc3\xa9", {at("x")})},
       {pathTarget("B", {at("x")})}},
      {"targets with one id never affect each other, equal or nested",
       {pathTarget("a", {at("x")}, 1), pathTarget("a", {at("x")}, 2), pathTarget("a", {at("x/y")}, 3)},
       {pathTarget("a", {at("x")}, 1), pathTarget("a", {at("x")}, 2), pathTarget("a", {at("x/y")}, 3)}},
      {"containment is by whole components",
       {pathTarget("A", {at("x/b")}), pathTarget("B", {at("x/bc")})},
       {pathTarget("A", {at("x/b")}), pathTarget("B", {at("x/bc")})}},
      {"dot segments are folded",
       {pathTarget("A", {at("x")}), pathTarget("B", {at("x/./y/../y")})},
       {pathTarget("A", {at("x")})}},
      {"trailing slashes and doubled slashes do not count",
       {pathTarget("b", {at("x/y/")}), pathTarget("a", {at("x//y")})},
       {pathTarget("a", {at("x//y")})}},
      {"commands pass untouched and cover nothing, even with the id or path of a covered target",
       {commandTarget("0", "rm -rf " + at("x").native()), pathTarget("A", {at("x")}), pathTarget("B", {at("x/y")}),
        commandTarget("B", "rm -rf " + at("x/y").native())},
       {commandTarget("0", "rm -rf " + at("x").native()), pathTarget("A", {at("x")}),
        commandTarget("B", "rm -rf " + at("x/y").native())}},
      {"a reduced target whose remaining paths measure 0 bytes goes",
       {pathTarget("A", {at("x/y"), at("empty"), at("absent")}), pathTarget("B", {at("x")})},
       {pathTarget("B", {at("x")})}},
      {"a path is lost even to a target that is itself dropped",
       {pathTarget("b", {at("x/y/f")}), pathTarget("a", {at("x/y")}), pathTarget("b", {at("x")})},
       {pathTarget("b", {at("x")})}},
      {"a path through a link is not inside the link's destination",
       {pathTarget("A", {at("x")}), pathTarget("B", {at("l/y")})},
       {pathTarget("A", {at("x")}), pathTarget("B", {at("l/y")})}},
      {"a link does not contain what lies inside its destination",
       {pathTarget("A", {at("l")}), pathTarget("B", {at("x/y")})},
       {pathTarget("A", {at("l")}), pathTarget("B", {at("x/y")})}},
      {"the root folder contains every path",
       {pathTarget("B", {at("x")}), pathTarget("R", {"/"})},
       {pathTarget("R", {"/"})}},
      {"a target without paths is kept", {pathTarget("A", {})}, {pathTarget("A", {})}},
      {"nothing in, nothing out", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(Scanner::dedup(c.in)), describe(c.out)) << c.what;
  }
}

TEST_F(ScannerDedup, ReducedTargetCopiesEverythingButKindSizeAndNotes) {
  const CleanTarget a("A", "Alpha", Family::python, CleanKind::path({at("x/y"), at("z")}), 10, Reversibility::userData,
                      RegenCost::reindex, Level::aggressive, "own");
  const auto out = Scanner::dedup({a, pathTarget("B", {at("x")})});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(describe(out[0]), describe(CleanTarget("A", "Alpha", Family::python, CleanKind::path({at("z")}),
                                                   test::allocatedSize(tree_ / "z/f"), Reversibility::userData,
                                                   RegenCost::reindex, Level::aggressive, "own")));
}

TEST_F(ScannerDedup, ReducedTargetKeepsTheExplanationOfWhatItStillHolds) {
  const TargetOrigin origin{TargetOrigin::Rule::artefact, "per-project", "build", "", "", ""};
  const CleanTarget a = CleanTarget("A", "Alpha", Family::perProject, CleanKind::path({at("x/y"), at("z")}), 10,
                                    Reversibility::regenerable, RegenCost::rebuild, Level::safe, "")
                            .explained({{at("x/y"), 4, tree_.root(), "x"}, {at("z"), 6, tree_.root(), "proj"}}, origin);
  const auto out = Scanner::dedup({a, pathTarget("B", {at("x")})});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].pathSizes(),
            (std::vector<TargetPath>{{at("z"), test::allocatedSize(tree_ / "z/f"), tree_.root(), "proj"}}));
  EXPECT_EQ(out[0].origin(), origin);
}

TEST(CleanTarget, PathSizesFallBackToWhatTheTargetKnows) {
  const auto target = [](std::vector<std::filesystem::path> paths) {
    return CleanTarget("t", "T", Family::devMisc, CleanKind::path(std::move(paths)), 42, Reversibility::regenerable,
                       RegenCost::rebuild, Level::safe, "");
  };
  EXPECT_EQ(target({"/a"}).pathSizes(), (std::vector<TargetPath>{{"/a", 42, {}, {}}}));
  EXPECT_EQ(target({"/a", "/b"}).pathSizes(), (std::vector<TargetPath>{{"/a", -1, {}, {}}, {"/b", -1, {}, {}}}));
  EXPECT_EQ(target({"/a"}).explained({{"/a", 40, {}, {}}}, {}).pathSizes(),
            (std::vector<TargetPath>{{"/a", 40, {}, {}}}));
  EXPECT_EQ(target({"/a"}).withOrigin({TargetOrigin::Rule::catalogueRow, "r", "", "", "", ""}).origin().row, "r");
}

TEST_F(ScannerDedup, ReducedTargetMeasuredWithErrorsCarriesThePartialSizeNote) {
  tree_.file("z/locked/f", 4096);
  ::chmod((tree_ / "z/locked").c_str(), 0);
  test::openPathForEveryone(tree_ / "z");
  // Looked up here so that the child finds the texts already loaded.
  const std::string partial = CleanTarget::partialSizeNote();
  const Targets in{pathTarget("A", {at("x/y"), at("z")}, 10, "own"), pathTarget("B", {at("x")})};
  const int rc = test::runUnprivileged([&] {
    const auto out = Scanner::dedup(in);
    if (out.size() != 2 || out[0].kind().paths() != std::vector<fs::path>{at("z")}) return 10;
    if (out[0].sizeBytes() < test::allocatedSize(tree_ / "z/f")) return 11;
    return out[0].notes() == partial ? 0 : 12;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
}

// Random target lists over a small alphabet of ids and path components, built
// to hit every branch of the rule: colliding ids, shared prefixes, components
// that are prefixes of others (b, bc), dot segments, doubled and trailing
// slashes, commands.
class RandomTargets {
 public:
  RandomTargets(std::uint32_t seed, fs::path base) : rng_(seed), base_(std::move(base)) {}

  Targets list() {
    Targets targets;
    for (int n = pick(0, 10); n > 0; --n) targets.push_back(target());
    return targets;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  template <class T>
  const T& pickFrom(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(pick(0, static_cast<int>(v.size()) - 1))];
  }

  CleanTarget target() {
    static const std::vector<std::string> ids{"a", "b", "ab", "B", "a/b", "", "\xc3\xa9", "z"};
    static const std::vector<std::string> notes{"", "own"};
    const std::string& id = pickFrom(ids);
    if (pick(0, 6) == 0) return commandTarget(id, "rm -rf " + path().native());
    std::vector<fs::path> paths;
    for (int n = pick(0, 4); n > 0; --n) paths.push_back(path());
    return pathTarget(id, std::move(paths), pick(0, 3) * 1000, pickFrom(notes));
  }

  // A path below base. ".." only ever undoes the component just added, so it
  // never climbs out of base.
  fs::path path() {
    static const std::vector<std::string> names{"a", "b", "bc", "b c"};
    std::string p = base_.native();
    for (int n = pick(0, 4); n > 0; --n) {
      switch (pick(0, 9)) {
        case 0:
          p += "/.";
          break;
        case 1:
          p += "/" + pickFrom(names) + "/..";
          break;
        case 2:
          p += "/";
          [[fallthrough]];
        default:
          p += "/" + pickFrom(names);
      }
    }
    if (pick(0, 5) == 0) p += "/";
    return p;
  }

  std::mt19937 rng_;
  fs::path base_;
};

TEST(ScannerDedupRandom, AgreesWithTheNestedRuleOnAbsentPaths) {
  test::TempTree tree;
  test::DedupOutcomes outcomes;
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    RandomTargets gen(seed, tree / "absent");
    const auto in = gen.list();
    const auto expected = test::referenceDedup(in, &outcomes);
    ASSERT_EQ(describe(Scanner::dedup(in)), describe(expected)) << "seed " << seed;
  }
  EXPECT_GT(outcomes.commands, 100);
  EXPECT_GT(outcomes.kept, 1000);
  EXPECT_GT(outcomes.lostAll, 1000);
  EXPECT_GT(outcomes.measuredEmpty, 500);
}

TEST(ScannerDedupRandom, AgreesWithTheNestedRuleOnARealTree) {
  test::TempTree tree;
  // Folders and files named like the generated components, some of them
  // missing, some plain files where a folder might be expected.
  std::mt19937 rng(7);
  const std::vector<std::string> names{"a", "b", "bc", "b c"};
  std::vector<std::string> dirs{""};
  for (int level = 0; level < 3; ++level) {
    std::vector<std::string> next;
    for (const auto& d : dirs) {
      for (const auto& n : names) {
        const std::string rel = d.empty() ? n : d + "/" + n;
        switch (rng() % 4) {
          case 0:
            break;
          case 1:
            tree.file(rel, 4096 * (1 + rng() % 3));
            break;
          default:
            tree.file(rel + "/f", 4096 * (rng() % 3));
            next.push_back(rel);
        }
      }
    }
    dirs = std::move(next);
  }
  test::DedupOutcomes outcomes;
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    RandomTargets gen(seed, tree.root());
    const auto in = gen.list();
    const auto expected = test::referenceDedup(in, &outcomes);
    ASSERT_EQ(describe(Scanner::dedup(in)), describe(expected)) << "seed " << seed;
  }
  EXPECT_GT(outcomes.kept, 500);
  EXPECT_GT(outcomes.lostAll, 500);
  EXPECT_GT(outcomes.measuredEmpty, 10);
  EXPECT_GT(outcomes.reduced, 200);
}

class StubCleaner : public Cleaner {
 public:
  StubCleaner(std::string id, std::function<Targets()> body) : id_(std::move(id)), body_(std::move(body)) {}
  const std::string& id() const override { return id_; }
  const std::string& name() const override { return id_; }
  Family family() const override { return Family::devMisc; }
  Targets scan() const override { return body_(); }

 private:
  std::string id_;
  std::function<Targets()> body_;
};

std::shared_ptr<const Cleaner> stub(std::string id, std::function<Targets()> body) {
  return std::make_shared<StubCleaner>(std::move(id), std::move(body));
}

std::shared_ptr<const Cleaner> reporting(std::string id, Targets targets) {
  return stub(std::move(id), [targets] { return targets; });
}

// A condition others can wait for, with patience: waiting gives up after
// kPatience and says so.
class Signal {
 public:
  void raise() {
    std::lock_guard lock(m_);
    raised_ = true;
    cv_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, kPatience, [&] { return raised_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool raised_ = false;
};

// Holds back a fixed number of folders on every scan.
class HoldingBackCleaner : public Cleaner {
 public:
  HoldingBackCleaner(std::string id, std::size_t folders) : id_(std::move(id)), folders_(folders) {}
  const std::string& id() const override { return id_; }
  const std::string& name() const override { return id_; }
  Family family() const override { return Family::perProject; }
  Targets scan() const override { return {}; }
  Targets scanCountingHeldBack(HeldBack& heldBack) const override {
    heldBack.recentFolders += folders_;
    return {};
  }

 private:
  std::string id_;
  std::size_t folders_;
};

TEST(Scanner, AddsUpWhatEveryCleanerHeldBack) {
  const CleanerList cleaners{std::make_shared<HoldingBackCleaner>("a", 2), reporting("plain", {}),
                             std::make_shared<HoldingBackCleaner>("b", 3)};
  HeldBack heldBack{99};
  Scanner(cleaners).scan(&heldBack);
  EXPECT_EQ(heldBack.recentFolders, 5u);
}

TEST(Scanner, MarksTargetsThatDoNotSayWhyAsTheirCleaners) {
  const CleanTarget said = CleanTarget("said", "S", Family::devMisc, CleanKind::command("true"), 1,
                                       Reversibility::regenerable, RegenCost::rebuild, Level::safe, "")
                               .withOrigin({TargetOrigin::Rule::catalogueRow, "row", "", "", "", ""});
  const CleanTarget silent("silent", "S", Family::devMisc, CleanKind::command("true"), 1, Reversibility::regenerable,
                           RegenCost::rebuild, Level::safe, "");
  const auto found = Scanner({reporting("detector", {said, silent})}).scan();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].origin(), said.origin());
  EXPECT_EQ(found[1].origin(), (TargetOrigin{TargetOrigin::Rule::cleaner, "detector", "", "", "", ""}));
}

TEST(Scanner, NoCleanersGiveNothing) {
  int calls = 0;
  EXPECT_TRUE(Scanner({}, [&](const ScanProgress&) { ++calls; }).scan().empty());
  EXPECT_EQ(calls, 0);
}

TEST(Scanner, OneCleanerGivesItsListAfterDedup) {
  const Targets found{pathTarget("outer", {"/absent/x"}), pathTarget("inner", {"/absent/x/y"}),
                      commandTarget("cmd", "true")};
  const auto out = Scanner({reporting("c", found)}).scan();
  EXPECT_EQ(describe(out), describe(Targets{found[0], found[2]}));
}

TEST(Scanner, RunsAllCleanersAtOnce) {
  // Every cleaner waits until all have started, which only a scanner that
  // runs them at the same time lets happen. The scanner runs at least eight
  // at once on any machine (more with more processors; further cleaners wait
  // for a free thread).
  constexpr int kCleaners = 8;
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  bool gaveUp = false;
  CleanerList cleaners;
  for (int i = 0; i < kCleaners; ++i) {
    const std::string id = "c" + std::to_string(i);
    cleaners.push_back(stub(id, [&, id]() -> Targets {
      std::unique_lock lock(m);
      ++started;
      cv.notify_all();
      if (!cv.wait_for(lock, kPatience, [&] { return started == kCleaners || gaveUp; }) || gaveUp) {
        gaveUp = true;
        cv.notify_all();
        return {};
      }
      return {pathTarget(id, {"/absent/" + id})};
    }));
  }
  const auto out = Scanner(cleaners).scan();
  EXPECT_FALSE(gaveUp);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(kCleaners));
}

TEST(Scanner, AppendsWholeListsInTheOrderCleanersFinish) {
  // The first cleaner of the list waits until the second's list is in.
  Signal secondIn;
  const Targets second{pathTarget("s2", {"/absent/s2"}), pathTarget("s1", {"/absent/s1"})};
  const auto out = Scanner({stub("first",
                                 [&]() -> Targets {
                                   if (!secondIn.wait()) return {};
                                   return {pathTarget("f", {"/absent/f"})};
                                 }),
                            reporting("second", second)},
                           [&](const ScanProgress& p) {
                             if (p.finished == 1) secondIn.raise();
                           })
                       .scan();
  EXPECT_EQ(describe(out), describe(Targets{second[0], second[1], pathTarget("f", {"/absent/f"})}));
}

TEST(Scanner, ReportsProgressOncePerCleanerOneAtATime) {
  CleanerList cleaners;
  std::int64_t total = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string id = "c" + std::to_string(i);
    cleaners.push_back(reporting(id, {pathTarget(id + "-1", {"/absent/" + id + "/1"}, i),
                                      pathTarget(id + "-2", {"/absent/" + id + "/2"}, 1000)}));
    total += i + 1000;
  }
  // A target covered by another cleaner's: progress counts it, the result does not.
  cleaners.push_back(reporting("inner", {pathTarget("inner", {"/absent/c0/1/x"}, 5)}));
  total += 5;

  std::vector<ScanProgress> seen;
  std::atomic<int> inside = 0;
  bool overlapped = false;
  const auto out = Scanner(cleaners, [&](const ScanProgress& p) {
                     if (++inside > 1) overlapped = true;
                     seen.push_back(p);
                     --inside;
                   }).scan();

  EXPECT_FALSE(overlapped);
  ASSERT_EQ(seen.size(), cleaners.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].finished, i + 1);
    EXPECT_EQ(seen[i].total, cleaners.size());
    if (i > 0) {
      EXPECT_GE(seen[i].bytesFound, seen[i - 1].bytesFound);
    }
  }
  EXPECT_EQ(seen.back().bytesFound, total);
  EXPECT_EQ(sortedDescription(out), sortedDescription(Scanner(cleaners).scan()));
  EXPECT_EQ(out.size(), 16u);

  // Each update carries the list of the cleaner that just finished, as it
  // reported it (the covered target included), so the updates together hold
  // every list once.
  Targets carried;
  for (const auto& p : seen) {
    ASSERT_NE(p.latest, nullptr);
    carried.insert(carried.end(), p.latest->begin(), p.latest->end());
  }
  Targets reported;
  for (const auto& c : cleaners) {
    const Targets one = c->scan();
    reported.insert(reported.end(), one.begin(), one.end());
  }
  EXPECT_EQ(sortedDescription(carried), sortedDescription(reported));
}

TEST(Scanner, ProgressHoldsAtTheLimitInsteadOfWrapping) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  CleanerList cleaners;
  for (int i = 0; i < 3; ++i) {
    const std::string id = "c" + std::to_string(i);
    cleaners.push_back(
        reporting(id, {pathTarget(id, {"/absent/" + id}, kMax), pathTarget(id + "b", {"/absent/b" + id}, kMax)}));
  }
  std::int64_t last = 0;
  Scanner(cleaners, [&](const ScanProgress& p) { last = p.bytesFound; }).scan();
  EXPECT_EQ(last, kMax);
}

TEST(Scanner, CleanersAndObserversThatThrowChangeNothing) {
  const auto ok1 = pathTarget("ok1", {"/absent/1"});
  const auto ok2 = pathTarget("ok2", {"/absent/2"});
  const CleanerList cleaners{
      reporting("ok1", {ok1}),
      stub("std", []() -> Targets { throw std::runtime_error("no"); }),
      stub("other", []() -> Targets { throw 42; }),
      nullptr,
      reporting("ok2", {ok2}),
  };
  std::size_t lastFinished = 0;
  std::vector<std::string> problems;
  const auto out = Scanner(cleaners, [&](const ScanProgress& p) {
                     lastFinished = p.finished;
                     problems = p.problems;
                     throw std::runtime_error("observer");
                   }).scan();
  EXPECT_EQ(sortedDescription(out), sortedDescription({ok1, ok2}));
  EXPECT_EQ(lastFinished, cleaners.size());
  // Each failure is said, in the words the user reads.
  std::ranges::sort(problems);
  EXPECT_EQ(problems, (std::vector<std::string>{L10n::t("scan.failed.cleaner", "other", L10n::t("scan.failed.unknown")),
                                                L10n::t("scan.failed.cleaner", "std", "no")}));
}

}  // namespace
}  // namespace vorn
