/*
 * Exercises Executor by building real files in a temporary tree, running a list of targets and
 * comparing the report with what is left on disk. The guard decides which paths may go, a stub
 * probe says what is running, and a recorder stands in for the shell, so the outcome of each
 * target is known beforehand. One list of targets goes through both a real run and a dry run,
 * which must give the same refusals. Cases that need mounts, immutable files or dropped privileges
 * skip themselves where the system does not allow them.
 */
#include "engine/executor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "platform/directory_sizer.hpp"
#include "support/scoped_mount.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Flattens the entries to id and text, so that one EXPECT_EQ checks content, order and the absence
// of extra entries, and prints both lists on a mismatch.
Pairs pairs(const std::vector<ExecutionReport::Skip>& skipped) {
  Pairs out;
  for (const auto& s : skipped) out.emplace_back(s.id, s.reason);
  return out;
}
Pairs pairs(const std::vector<ExecutionReport::Error>& errors) {
  Pairs out;
  for (const auto& e : errors) out.emplace_back(e.id, e.message);
  return out;
}

// The size is only what the target declares. A dry run adds up these figures, while a real run
// reports measured space, so the default of 10 never has to match the files.
CleanTarget executorTarget(std::string id, std::vector<fs::path> paths, std::int64_t size = 10,
                           Family family = Family::devMisc) {
  return CleanTarget(std::move(id), "name", family, CleanKind::path(std::move(paths)), size, Reversibility::regenerable,
                     RegenCost::rebuild, Level::safe, "");
}

// Only the strings listed in CommandLog can be run by the fixture's executor; in a dry run the
// string is never looked up.
CleanTarget commandTarget(std::string id, std::string command, std::int64_t size = 0) {
  return CleanTarget(std::move(id), "name", Family::devMisc, CleanKind::command(std::move(command)), size,
                     Reversibility::regenerable, RegenCost::rebuild, Level::safe, "");
}

// Every entry below root with its type and size, to show that nothing changed.
std::map<std::string, std::pair<int, std::uintmax_t>> treeSnapshot(const fs::path& root) {
  std::map<std::string, std::pair<int, std::uintmax_t>> entries;
  // The iterator does not descend into linked folders by default, so a link counts as one entry
  // and what it leads to is not listed through it.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto type = static_cast<int>(e.symlink_status().type());
    // is_regular_file() follows links, hence the extra is_symlink() test: a link to a file is
    // recorded with size 0 instead of the size of its target. Folders get 0 too, as file_size() is
    // not meaningful for them.
    entries[e.path().string()] = {type, e.is_regular_file() && !e.is_symlink() ? e.file_size() : 0};
  }
  return entries;
}

// Takes the sizer's figure, not the length written, so expected values follow the block size of
// whatever file system holds the tree.
std::int64_t measured(const fs::path& path) { return DirectorySizer::measure(path).bytes; }

// A bundle at path whose Info.plist holds the given text values.
void writeBundle(const test::TempTree& tree, const fs::path& rel, const std::map<std::string, std::string>& values) {
  std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)";
  // Keys and values go in without XML escaping, so callers must not pass text holding an ampersand
  // or an opening angle bracket.
  for (const auto& [key, value] : values) plist += "<key>" + key + "</key><string>" + value + "</string>";
  plist += "</dict></plist>\n";
  tree.write(rel / "Contents/Info.plist", plist);
}

// Runs no shell: records the commands and answers with fixed statuses.
struct CommandLog {
  // Shared, because the executor gets its own copy of the runner: every copy appends to the one
  // list the test reads afterwards.
  std::shared_ptr<std::vector<std::string>> ran = std::make_shared<std::vector<std::string>>();
  RunCommand runner() const {
    // Captures the pointer by value and not this, so the runner stays valid even if it outlives
    // the CommandLog.
    return [ran = ran](const std::string& command) -> std::int32_t {
      ran->push_back(command);
      static const std::map<std::string, std::int32_t> statuses{
          {"succeeds", 0}, {"tool-missing", 127}, {"fails", 2}, {"shell-missing", -1}};
      // A command that is not in the table throws std::out_of_range instead of passing as a
      // success. It is recorded before the lookup.
      return statuses.at(command);
    };
  }
};

// Members are initialised in the order they are declared: home needs tree, guard needs home, and
// the probe's path is built from tree. Moving tree below any of them would use it before it
// exists.
class ExecutorTest : public ::testing::Test {
 protected:
  ExecutorTest()
      : home(tree.dir("home")), guard(home, {home, tree.dir("tmp")}, {home / "protected"}, {home / "excluded"}) {}

  Executor executor(DryRun dryRun, Force force = Force::no) const {
    return Executor(guard, dryRun, force, probe, log.runner());
  }

  test::TempTree tree;
  fs::path home;
  SafetyGuard guard;
  // Each entry makes a different check succeed: the docker family's process, an application found
  // by its bundle name (Foo), one found by the executable its Info.plist names (BazCore, for
  // Baz.app), and one found by a path fragment (Bar.app).
  std::shared_ptr<const ProcessProbe> probe = std::make_shared<StubProcessProbe>(
      std::vector<std::string>{"com.docker.backend", "Foo", "BazCore"},
      std::vector<std::string>{(tree / "home/Apps/Bar.app/Contents/MacOS").string()});
  CommandLog log;
};

TEST_F(ExecutorTest, EmptyListGivesAnEmptyReport) {
  const auto report = executor(DryRun::no).execute({});
  EXPECT_EQ(report.freedBytes, 0);
  EXPECT_TRUE(report.deleted.empty() && report.partial.empty() && report.freedUnknown.empty() &&
              report.skipped.empty() && report.errors.empty());
}

// One run holding every decision; the dry run must refuse exactly the same
// targets, touch nothing and run nothing.
class ExecutorDecisions : public ExecutorTest {
 protected:
  ExecutorDecisions() {
    tree.file("home/docker-data/blob", 5000);
    tree.dir("home/Apps/Foo.app/Contents/MacOS");
    tree.dir("home/Apps/Bar.app/Contents/MacOS");
    writeBundle(tree, "home/Apps/Baz.app", {{"CFBundleExecutable", "BazCore"}});
    tree.file("home/first/a", 3000);
    tree.dir("outside");
    tree.dir("home/real");
    tree.link("home/link", home / "real");
    tree.file("home/realdir/child", 100);
    tree.link("home/linkdir", home / "realdir");
    tree.dir("home/deep/er");
    tree.link("home/up", home / "deep/er");
    tree.file("home/protected/keep", 100);
    tree.file("home/cache/one", 10000);
    tree.file("home/cache/sub/two", 20000);
    tree.link("home/cache/sub/escape", tree / "outside");
    // Measured once the folder is complete and before any run, since a real run deletes it.
    plainBytes = measured(home / "cache");
  }

  // The order matters: the reports list entries in this order, and the force test picks the first
  // four by index, matching them with the same positions in expectedSkips(). The sizes differ so
  // that the dry run's sum shows which targets were counted. In "protected-path" only the second
  // path is bad, which must still refuse the whole target.
  std::vector<CleanTarget> targets() const {
    return {
        executorTarget("docker-running", {home / "docker-data"}, 1, Family::docker),
        executorTarget("app-by-name", {home / "Apps/Foo.app"}, 2),
        executorTarget("app-by-fragment", {home / "Apps/Bar.app"}, 3),
        executorTarget("app-by-executable", {home / "Apps/Baz.app"}, 3),
        executorTarget("protected-path", {home / "first", tree / "home/../outside"}, 4),
        executorTarget("symlink-final", {home / "link"}, 5),
        executorTarget("symlink-ancestor", {home / "linkdir/child"}, 6),
        // Through "up", ".." leads to home/deep (deletable); written plainly it names home/protected.
        executorTarget("resolved-unsafe", {home / "up/../protected"}, 7),
        commandTarget("command-succeeds", "succeeds", 8),
        commandTarget("command-tool-missing", "tool-missing", 9),
        commandTarget("command-fails", "fails", 10),
        commandTarget("command-shell-missing", "shell-missing", 11),
        executorTarget("vanished", {home / "gone", home / "gone-too"}, 12),
        executorTarget("no-paths", {}, 13),
        executorTarget("plain", {home / "cache"}, 14),
    };
  }

  // One entry for each of the first eight targets, in their order. The path in the reason is not
  // always the one given: for "symlink-ancestor" it is the folder the link leads to (realdir, not
  // linkdir), and for "resolved-unsafe" it is the path with ".." worked out as plain text.
  Pairs expectedSkips() const {
    return {
        {"docker-running", L10n::t("exec.skip.processRunning", "com.docker.backend")},
        {"app-by-name", L10n::t("exec.skip.appRunning", (home / "Apps/Foo.app").string())},
        {"app-by-fragment", L10n::t("exec.skip.appRunning", (home / "Apps/Bar.app").string())},
        {"app-by-executable", L10n::t("exec.skip.appRunning", (home / "Apps/Baz.app").string())},
        {"protected-path", L10n::t("exec.skip.protectedPath", (tree / "home/../outside").string())},
        {"symlink-final", L10n::t("exec.skip.symlinkFinal", (home / "link").string())},
        {"symlink-ancestor", L10n::t("exec.skip.symlinkAncestor", (home / "realdir").string())},
        {"resolved-unsafe", L10n::t("exec.skip.resolvedUnsafe", (home / "protected").string())},
    };
  }

  std::int64_t plainBytes = 0;
};

TEST_F(ExecutorDecisions, RealRunReportsEveryKindOfEntry) {
  const auto report = executor(DryRun::no).execute(targets());

  EXPECT_EQ(pairs(report.skipped), expectedSkips());
  // Every refusal protects; none is a failed removal.
  EXPECT_TRUE(report.failedRemovals.empty());
  // A target whose paths are already gone, or that has none, counts as deleted and adds nothing to
  // the freed space. Failed commands appear under errors instead.
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"command-succeeds", "vanished", "no-paths", "plain"}));
  // What a command frees cannot be measured from a path, so a successful one is listed here and
  // its declared 8 bytes stay out of freedBytes.
  EXPECT_EQ(report.freedUnknown, std::vector<std::string>{"command-succeeds"});
  EXPECT_TRUE(report.partial.empty());
  // Status 127 is the shell's answer for a command it cannot find and gets its own message; other
  // non-zero statuses, -1 included, are reported as numbers.
  EXPECT_EQ(pairs(report.errors), (Pairs{{"command-tool-missing", L10n::t("exec.error.toolNotFound")},
                                         {"command-fails", L10n::t("exec.error.exitCode", 2)},
                                         {"command-shell-missing", L10n::t("exec.error.exitCode", -1)}}));
  EXPECT_EQ(report.freedBytes, plainBytes);
  // A failing command does not end the run: the ones after it, and the path targets behind them,
  // still get their turn.
  EXPECT_EQ(*log.ran, (std::vector<std::string>{"succeeds", "tool-missing", "fails", "shell-missing"}));

  // symlink_status() looks at the entry itself, so a leftover dangling link would count as still
  // there, where plain exists() would miss it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home / "cache")));
  // The link inside the removed folder went, its target did not.
  EXPECT_TRUE(fs::exists(tree / "outside"));
  // Refused targets are untouched, the first path of a target refused at its second included.
  for (const char* kept : {"docker-data/blob", "Apps/Foo.app", "Apps/Bar.app", "Apps/Baz.app", "first/a", "link",
                           "real", "realdir/child", "deep/er", "protected/keep"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(home / kept))) << kept;
  }
}

TEST_F(ExecutorDecisions, DryRunRefusesTheSameTargetsAndTouchesNothing) {
  // Covers the whole tree and not just home, so a change in the folder outside would show as well.
  const auto before = treeSnapshot(tree.root());
  const auto report = executor(DryRun::yes).execute(targets());

  EXPECT_EQ(pairs(report.skipped), expectedSkips());
  // No command is run, so the three that fail in the real run are listed as deleted here: a dry
  // run tells what would be attempted, not whether it would work.
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"command-succeeds", "command-tool-missing", "command-fails",
                                                      "command-shell-missing", "vanished", "no-paths", "plain"}));
  // Declared sizes of the seven accepted targets, 77 in total. The refused ones, declared at 1 to
  // 7, add nothing.
  EXPECT_EQ(report.freedBytes, 8 + 9 + 10 + 11 + 12 + 13 + 14);
  EXPECT_TRUE(report.freedUnknown.empty() && report.partial.empty() && report.errors.empty());
  EXPECT_TRUE(log.ran->empty());
  EXPECT_EQ(treeSnapshot(tree.root()), before);
}

// Force lets the docker target through although its process is running, but the three running
// applications are still refused, for the same reasons as without it.
TEST_F(ExecutorDecisions, ForceLeavesOutOnlyTheRunningToolCheck) {
  const auto t = targets();
  const auto report = executor(DryRun::no, Force::yes).execute({t[0], t[1], t[2], t[3]});

  EXPECT_EQ(report.deleted, std::vector<std::string>{"docker-running"});
  EXPECT_EQ(pairs(report.skipped), (Pairs{expectedSkips()[1], expectedSkips()[2], expectedSkips()[3]}));
  EXPECT_FALSE(fs::exists(home / "docker-data"));
}

// The first target alone reaches the limit, so adding the next two would overflow a signed 64-bit
// integer, which is undefined behaviour; the sum has to stay at the maximum. None of the paths
// exists, which a dry run accepts.
TEST_F(ExecutorTest, ADryRunsSumOfHugeSizesHoldsAtTheLimit) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const auto report = executor(DryRun::yes)
                          .execute({executorTarget("a", {home / "a"}, kMax),
                                    executorTarget("b", {home / "b"}, kMax / 2), commandTarget("c", "succeeds", kMax)});
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(report.freedBytes, kMax);
}

// An application can be recognised in three ways: by the identifier in the target's id, by the one
// in its bundle's Info.plist, or by the bundle's name. Force is on to show that it does not lift
// this refusal. The Xcode id appears twice: refused under unusedApps, accepted under devMisc,
// where the check does not apply.
TEST_F(ExecutorTest, ProtectedApplicationsAreRefusedInThePrepareFamiliesOnly) {
  writeBundle(tree, "home/Apps/Tool.app", {{"CFBundleIdentifier", "com.google.Chrome"}});
  writeBundle(tree, "home/Apps/Free.app", {{"CFBundleIdentifier", "com.example.free"}});
  tree.dir("home/Apps/iTerm.app");
  tree.dir("home/Library/Caches/com.docker.docker");
  tree.file("home/misc/x", 10);
  const auto report = executor(DryRun::no, Force::yes)
                          .execute({
                              executorTarget("app:com.apple.dt.Xcode", {home / "Apps/Free.app"}, 1, Family::unusedApps),
                              executorTarget("leftover:com.docker.docker", {home / "Library/Caches/com.docker.docker"},
                                             1, Family::appLeftovers),
                              executorTarget("app:com.example.tool", {home / "Apps/Tool.app"}, 1, Family::unusedApps),
                              executorTarget("app:com.example.term", {home / "Apps/iTerm.app"}, 1, Family::unusedApps),
                              executorTarget("app:com.apple.dt.Xcode", {home / "misc"}, 1, Family::devMisc),
                              executorTarget("app:com.example.free", {home / "Apps/Free.app"}, 1, Family::unusedApps),
                          });

  // The third reason names com.google.Chrome, read from the bundle, although the target's id says
  // com.example.tool. iTerm.app has no Info.plist, so only its name can give it away.
  EXPECT_EQ(pairs(report.skipped),
            (Pairs{{"app:com.apple.dt.Xcode", L10n::t("exec.skip.protectedApp.id", "com.apple.dt.Xcode")},
                   {"leftover:com.docker.docker", L10n::t("exec.skip.protectedApp.id", "com.docker.docker")},
                   {"app:com.example.tool", L10n::t("exec.skip.protectedApp.id", "com.google.Chrome")},
                   {"app:com.example.term", L10n::t("exec.skip.protectedApp.name", "iTerm")}}));
  // Free.app is named by the first target and the last. It can be deleted by the last only because
  // refusing the first left it in place.
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"app:com.apple.dt.Xcode", "app:com.example.free"}));
  EXPECT_TRUE(fs::exists(home / "Apps/Tool.app") && fs::exists(home / "Apps/iTerm.app"));
  EXPECT_FALSE(fs::exists(home / "Apps/Free.app") || fs::exists(home / "misc"));
}

// The home folder itself is refused even though paths below it are allowed. In "container" it
// comes second, after a path that would be accepted, and that earlier path must survive.
TEST_F(ExecutorTest, ExclusionsAndTheHomeFolderAreRefused) {
  tree.file("home/excluded/x", 10);
  tree.file("home/other/y", 10);
  const auto report = executor(DryRun::no)
                          .execute({executorTarget("excluded", {home / "excluded/x"}), executorTarget("home", {home}),
                                    executorTarget("container", {home / "other", home})});

  EXPECT_EQ(pairs(report.skipped), (Pairs{{"excluded", L10n::t("exec.skip.excluded", (home / "excluded/x").string())},
                                          {"home", L10n::t("exec.skip.protectedPath", home.string())},
                                          {"container", L10n::t("exec.skip.protectedPath", home.string())}}));
  EXPECT_TRUE(fs::exists(home / "other/y"));
}

using test::ScopedMount;

TEST_F(ExecutorTest, ATargetThatIsItselfAMountPointIsRefusedUntouched) {
  struct Case {
    const char* what;
    bool bind;  // a bind mount of this very file system, else a tmpfs
    bool file;  // a file bound onto a file
  };
  for (const auto& c : {Case{"tmpfs", false, false}, Case{"bind mount", true, false}, Case{"bound file", true, true}}) {
    // The bound file carries "keep me" while the file it covers is empty, so reading "keep me" at
    // the mount point later shows that the mount is still there with its content.
    const fs::path source = c.file ? tree.write("elsewhere/data.txt", "keep me") : tree.dir("elsewhere");
    if (!c.file) tree.write("elsewhere/data.txt", "keep me");
    const fs::path at = c.file ? tree.write("home/cache.bin", "") : tree.dir("home/cache");
    const ScopedMount mount(c.bind ? source.c_str() : "none", at, c.bind ? nullptr : "tmpfs", c.bind ? MS_BIND : 0);
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount here";
    // Written after mounting: a file put there earlier would be hidden under the tmpfs and could
    // not show whether the mounted content survived.
    if (!c.bind) tree.write("home/cache/data.txt", "keep me");
    const fs::path kept = c.file ? at : at / "data.txt";

    // The dry run comes first and must refuse too; the real run then meets the same mount with its
    // content intact.
    for (const DryRun dry : {DryRun::yes, DryRun::no}) {
      const auto report = executor(dry).execute({executorTarget("mounted", {at})});
      EXPECT_EQ(pairs(report.skipped), (Pairs{{"mounted", L10n::t("exec.skip.mountPoint", at.string())}})) << c.what;
      EXPECT_TRUE(report.deleted.empty() && report.partial.empty()) << c.what;
      EXPECT_EQ(test::readFile(kept), "keep me") << c.what;
    }
  }
}

// The probe is asked for an application's plain name, as written: a stub
// that compares exact names finds it running, whatever characters it holds.
TEST_F(ExecutorTest, RunningApplicationsAreAskedForByTheirPlainNames) {
  for (const std::string name : {"My.App", "Foo (Beta)", "C++ Tool", "[Edit]*"}) {
    const fs::path bundle = tree.dir("home/Apps/" + name + ".app");
    writeBundle(tree, "home/Apps/" + name + ".app", {{"CFBundleExecutable", name + " Core"}});
    // Only one of the two names is running at a time, so neither lookup can hide a failure of the
    // other. For "C++ Tool" the probe knows first "C++ Tool", then only "C++ Tool Core".
    for (const auto& running : {name, name + " Core"}) {
      const Executor byName(
          guard, DryRun::yes, Force::no,
          std::make_shared<StubProcessProbe>(std::vector<std::string>{running}, std::vector<std::string>{}),
          log.runner());
      const auto report = byName.execute({executorTarget("app", {bundle})});
      EXPECT_EQ(pairs(report.skipped), (Pairs{{"app", L10n::t("exec.skip.appRunning", bundle.string())}})) << running;
    }
  }
}

// Uses the real shell. A shell killed by signal 9 must come back as 137, the usual 128 plus the
// signal number, and not as a success or a raw wait status.
TEST(ExecutorShell, ReturnsTheExitStatusOfTheShell) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"true", 0},
      {"exit 3", 3},
      {"vorn-no-such-command-anywhere 2>/dev/null", 127},
      {"kill -9 $$", 128 + 9},
      {"test \"$(printf '%s' 'a  b')\" = 'a  b'", 0},  // the line reaches the shell unchanged
  };
  for (const auto& [command, status] : cases) EXPECT_EQ(Executor::shell(command), status) << command;
}

// Two paths in one target, the first holding a file that cannot be deleted. The run must remove
// what it can around that file, go on to the second path, and report the target as partial, not
// deleted.
TEST_F(ExecutorTest, AnItemThatCannotBeRemovedLeavesARemnantAndMakesTheTargetPartial) {
  tree.file("home/cache/gone/a", 8192);
  tree.file("home/cache/b", 4096);
  const fs::path stuck = tree.file("home/cache/stuck", 4096);
  tree.file("home/other/c", 4096);
  const std::int64_t before = measured(home / "cache") + measured(home / "other");
  if (!test::setImmutable(stuck, true)) GTEST_SKIP() << "no immutable files here";

  const auto report = executor(DryRun::no).execute({executorTarget("t", {home / "cache", home / "other"})});
  // Measured while the stuck file is still immutable, right after the run, so that it reflects
  // exactly what the run left.
  const std::int64_t after = measured(home / "cache") + measured(home / "other");
  // Cleared before the checks: while the flag is set the file cannot be unlinked, not even by
  // root, and the temporary tree could not be removed.
  test::setImmutable(stuck, false);

  // The reason names the item of the target that was left behind, "cache", and not the file inside
  // it that caused it.
  EXPECT_EQ(pairs(report.skipped), (Pairs{{"t", L10n::t("exec.skip.systemRemnant", "cache")}}));
  EXPECT_EQ(report.partial, std::vector<std::string>{"t"});
  EXPECT_EQ(report.failedRemovals, std::vector<std::string>{"t"});
  EXPECT_TRUE(report.deleted.empty());
  // Freed space is measured: what the sizer saw before minus what it sees now.
  EXPECT_EQ(report.freedBytes, before - after);
  // The stuck file is all that still counts. With 4096-byte blocks that is 20480 bytes before,
  // 4096 after and 16384 freed.
  EXPECT_EQ(after, test::allocatedSize(stuck));
  EXPECT_TRUE(fs::exists(stuck));
  EXPECT_FALSE(fs::exists(home / "cache/b"));
  EXPECT_FALSE(fs::exists(home / "other"));
}

// Runs the executor as an unprivileged user, for whom permissions apply, and
// passes its report to check; the test fails with check's non-zero status.
class UnprivilegedExecutorTest : public ExecutorTest {
 protected:
  void SetUp() override {
    // Loaded here, so the child never needs to read the tables itself.
    L10n::t("exec.skip.noPermission");
    // The child has to reach home through its parent folders, and one test also has it create a
    // folder there.
    test::openPathForEveryone(home);
  }

  // The report exists only in the child, so check runs there and hands back a number: 0 for
  // success, a different positive one for each failed condition, with -1 kept for privileges that
  // could not be dropped. GTEST_SKIP returns from this helper only, so a test should call it as
  // its last step.
  void expectInChild(const std::vector<CleanTarget>& targets, const std::function<int(const ExecutionReport&)>& check,
                     const std::function<void()>& prepareAsUser = {}) {
    const int rc = test::runUnprivileged([&] {
      if (prepareAsUser) prepareAsUser();
      return check(executor(DryRun::no).execute(targets));
    });
    if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(rc, 0);
  }
};

TEST_F(UnprivilegedExecutorTest, AnItemThatCannotBeRemovedAtAllIsOnlySkipped) {
  // Root's folder: the user can neither unlink inside it nor repair its mode.
  const fs::path file = tree.file("home/locked/f", 4096);
  ::chmod((home / "locked").c_str(), 0755);

  // Nothing was removed, so the target is neither deleted nor partial and frees 0 bytes, yet it is
  // still listed as a failed removal, unlike a target refused by a rule.
  expectInChild({executorTarget("t", {file})}, [&](const ExecutionReport& report) {
    if (pairs(report.skipped) != Pairs{{"t", L10n::t("exec.skip.noPermission", "f")}}) return 1;
    if (!report.deleted.empty() || !report.partial.empty() || report.freedBytes != 0) return 2;
    if (report.failedRemovals != std::vector<std::string>{"t"}) return 4;
    return fs::exists(file) ? 0 : 3;
  });
}

TEST_F(UnprivilegedExecutorTest, AReadOnlyTreeOfOurOwnIsMadeWritableAndRemovedInFull) {
  const fs::path ro = home / "ro";
  expectInChild(
      {executorTarget("t", {ro})},
      [&](const ExecutionReport& report) {
        if (report.deleted != std::vector<std::string>{"t"} || !report.skipped.empty()) return 1;
        // At least the three files of 4096 bytes, 12288 in all; a lower bound, since the allocated
        // size depends on the file system.
        if (report.freedBytes < 3 * 4096) return 2;
        return fs::exists(fs::symlink_status(ro)) ? 3 : 0;
      },
      [&] {
        // Created in the child so that the user owns the tree: only the owner or root may change a
        // mode, and the executor has to make these folders writable again.
        fs::create_directories(ro / "a/b");
        for (const auto& f : {ro / "x", ro / "a/y", ro / "a/b/z"}) {
          std::ofstream(f) << std::string(4096, 'x');
          ::chmod(f.c_str(), 0444);
        }
        // Done after the files exist, as a folder with mode 0555 takes no new entries from this
        // user. These modes are the real obstacle: unlinking needs write permission on the folder,
        // not on the file.
        for (const auto& d : {ro / "a/b", ro / "a", ro}) ::chmod(d.c_str(), 0555);
      });
}

}  // namespace
}  // namespace vorn
