/*
 * Checks the cleaners that follow the first 103 in the registry's list. kAdded describes each one,
 * and the first test walks it beside the real list on both platforms, finding each cleaner's
 * concrete type by dynamic_cast and comparing the fields that type has. The second test moves the
 * cache folder through XDG_CACHE_HOME, and the last scans a temporary home to see what the rows
 * find together. The order of kAdded matters, since rows are matched by position.
 */
#include <gtest/gtest.h>

#include <optional>

#include "cleaners/command_cleaner.hpp"
#include "cleaners/old_copies_cleaner.hpp"
#include "cleaners/other_caches_cleaner.hpp"
#include "cleaners/path_cleaner.hpp"
#include "engine/scanner.hpp"
#include "registry/cleaner_registry.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using Covers = std::vector<std::string>;
using Newest = OldCopiesCleaner::Newest;

// The rows added after the original catalogue, in their order: what each
// covers on Linux and on macOS (relative paths, the command line, or the
// parent folders of old copies; absent: not in that table).
struct Added {
  // The kind names the cleaner class expected for the row; each branch of the first test compares
  // it with the class it found.
  std::string id, kind;
  Family family;
  Level level;
  RegenCost regenCost;
  Covers linux;
  std::optional<Covers> macos;
  // Compared only for rows of old copies, as is newest. The defaults, no prefix and order by
  // modification time, fit both editor servers; go-toolchains sets its own.
  Covers prefixes = {};
  Newest newest = Newest::modified;
};
using enum Family;
using enum Level;
using enum RegenCost;
const std::vector<Added> kAdded{
    {"bazel-cache", "path", devMisc, moderate, redownload, {".cache/bazel"}, Covers{"Library/Caches/bazel"}},
    {"bazelisk-cache", "path", devMisc, safe, redownload, {".cache/bazelisk"}, Covers{"Library/Caches/bazelisk"}},
    {"pre-commit-cache", "path", devMisc, safe, redownload, {".cache/pre-commit"}, Covers{".cache/pre-commit"}},
    {"yarn-berry-cache", "path", jsPackages, safe, redownload, {".yarn/berry/cache"}, Covers{".yarn/berry/cache"}},
    {"typescript-cache",
     "path",
     jsPackages,
     safe,
     redownload,
     {".cache/typescript"},
     Covers{"Library/Caches/typescript"}},
    {"torch-cache", "path", devMisc, aggressive, redownload, {".cache/torch"}, Covers{".cache/torch"}},
    {"thumbnails", "path", macosGeneral, safe, rebuild, {".cache/thumbnails"}, std::nullopt},
    {"vscode-server",
     "old copies",
     macosGeneral,
     safe,
     redownload,
     {".vscode-server/bin", ".vscode-server/cli/servers"},
     Covers{".vscode-server/bin", ".vscode-server/cli/servers"}},
    {"cursor-server",
     "old copies",
     macosGeneral,
     safe,
     redownload,
     {".cursor-server/bin", ".cursor-server/cli/servers"},
     Covers{".cursor-server/bin", ".cursor-server/cli/servers"}},
    {"go-toolchains",
     "old copies",
     devMisc,
     moderate,
     redownload,
     {"go/pkg/mod/golang.org"},
     Covers{"go/pkg/mod/golang.org"},
     {"toolchain@"},
     Newest::version},
    {"podman-prune",
     "command",
     docker,
     aggressive,
     redownload,
     {"podman system prune -f"},
     Covers{"podman system prune -f"}},
    {"flatpak-unused",
     "command",
     macosGeneral,
     moderate,
     redownload,
     {"flatpak uninstall --user --unused -y"},
     std::nullopt},
    {"nix-collect-garbage",
     "command",
     devMisc,
     moderate,
     redownload,
     {"nix-collect-garbage"},
     Covers{"nix-collect-garbage"}},
    {"other-caches", "other caches", otherCaches, aggressive, redownload, {".cache"}, std::nullopt},
};

// Also the index of the first added row: the original ones take 0 to 102, and "per-project" is the
// last of them.
constexpr std::size_t kOriginal = 103;

// Rows are compared by position, so a new row must be entered in kAdded at the same place as in
// the registry.
TEST(CleanerRegistryAdded, TheAddedRowsFollowTheOriginalOnesOnEachPlatform) {
  Environment env;
  env.home = "/home/dev";
  env.tmpDir = "/tmp";
  env.flutterBinCache = "/opt/flutter/bin/cache";
  for (const auto platform : {RegistryPlatform::linux, RegistryPlatform::macos}) {
    SCOPED_TRACE(std::string(rawValue(platform)));
    const auto all = CleanerRegistry::makeCleaners(env, platform, XdgDirs{});
    // Fatal, because the lines below index the list at kOriginal - 1 and beyond.
    ASSERT_GT(all.size(), kOriginal);
    EXPECT_EQ(all[kOriginal - 1]->id(), "per-project") << "the original catalogue stays as it was";
    // Pointers into kAdded stay valid, since that vector is const and outlives the test.
    std::vector<const Added*> expected;
    for (const auto& row : kAdded) {
      // Linux has every row, macOS only those with a macos entry: 14 rows against 11.
      if (platform == RegistryPlatform::linux || row.macos) expected.push_back(&row);
    }
    // Equal lengths are required before the loop, which would otherwise read past the end of the
    // list.
    ASSERT_EQ(all.size() - kOriginal, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Added& row = *expected[i];
      const Cleaner& c = *all[kOriginal + i];
      SCOPED_TRACE(row.id);
      // Fatal, since after one misplaced row the remaining comparisons would only repeat the same
      // mistake.
      ASSERT_EQ(c.id(), row.id);
      EXPECT_EQ(c.family(), row.family);
      EXPECT_EQ(c.name(), L10n::t("cleaner." + row.id));
      // Needed beside the check above, which would also hold if both sides were the bare key.
      EXPECT_NE(c.name(), "cleaner." + row.id) << "no text for the name";
      // Reading row.macos is sound here: rows without it were left out of expected for macOS.
      const Covers& covers = platform == RegistryPlatform::linux ? row.linux : *row.macos;
      if (const auto* p = dynamic_cast<const PathCleaner*>(&c)) {
        EXPECT_EQ(row.kind, "path");
        EXPECT_EQ(p->level(), row.level);
        EXPECT_EQ(p->regenCost(), row.regenCost);
        EXPECT_EQ(p->reversibility(), Reversibility::regenerable);
        EXPECT_EQ(p->home(), env.home);
        EXPECT_EQ(p->relativePaths(), covers);
      } else if (const auto* m = dynamic_cast<const CommandCleaner*>(&c)) {
        EXPECT_EQ(row.kind, "command");
        EXPECT_EQ(m->level(), row.level);
        EXPECT_EQ(m->regenCost(), row.regenCost);
        EXPECT_EQ(m->reversibility(), Reversibility::regenerable);
        EXPECT_EQ(Covers{m->command()}, covers);
        // How much a command frees is not known beforehand, so these rows report 0 bytes.
        EXPECT_EQ(m->estimateBytes(), 0);
      } else if (const auto* o = dynamic_cast<const OldCopiesCleaner*>(&c)) {
        EXPECT_EQ(row.kind, "old copies");
        EXPECT_EQ(o->level(), row.level);
        EXPECT_EQ(o->regenCost(), row.regenCost);
        EXPECT_EQ(o->reversibility(), Reversibility::regenerable);
        Covers parents;
        // The cleaner holds absolute folders. Relative to home, "/home/dev/go/pkg/mod/golang.org"
        // becomes "go/pkg/mod/golang.org", the form used in kAdded.
        for (const auto& parent : o->parents()) parents.push_back(parent.lexically_relative(env.home).generic_string());
        EXPECT_EQ(parents, covers);
        EXPECT_EQ(o->prefixes(), row.prefixes);
        EXPECT_EQ(o->newest(), row.newest);
      } else if (const auto* other = dynamic_cast<const OtherCachesCleaner*>(&c)) {
        EXPECT_EQ(row.kind, "other caches");
        EXPECT_EQ(other->cacheFolder(), env.home / covers[0]);
        EXPECT_FALSE(other->known().empty());
      } else {
        // Reached when a row's class is none of the four above, so a new kind of cleaner cannot
        // slip through unchecked.
        ADD_FAILURE() << "unexpected kind of cleaner";
      }
    }
  }
}

TEST(CleanerRegistryAdded, CacheRowsFollowXdgCacheHomeOnLinux) {
  Environment env;
  env.home = "/home/dev";
  env.tmpDir = "/tmp";
  XdgDirs xdg;
  // Inside home, so the rows keep paths relative to home: ".cache/thumbnails" becomes
  // "xdg/thumbnails".
  xdg.cacheHome = "/home/dev/xdg";
  for (const auto& c : CleanerRegistry::makeCleaners(env, RegistryPlatform::linux, xdg)) {
    if (c->id() != "thumbnails" && c->id() != "bazel-cache") continue;
    // A cast to a reference throws if the row is not a PathCleaner, which fails the test.
    const auto& p = dynamic_cast<const PathCleaner&>(*c);
    EXPECT_EQ(p.relativePaths(), Covers{"xdg/" + std::string(c->id() == "thumbnails" ? "thumbnails" : "bazel")});
  }
}

// A Linux home folder with the added rows' folders, scanned with the Linux
// table as a run would: each is found once, old copies without the newest.
TEST(CleanerRegistryAdded, ScanOfALinuxHomeFindsTheAddedRows) {
  test::TempTree tree;
  const auto home = tree.dir("home");
  Environment env;
  env.home = home;
  // An empty folder of the test's own keeps the machine's real temporary files out of the scan.
  env.tmpDir = tree.dir("tmp");
  for (const auto* rel : {
           ".cache/bazel/_bazel_dev/install/a",
           ".cache/bazelisk/downloads/bazel",
           ".cache/pre-commit/repo1/x",
           ".yarn/berry/cache/left-pad.zip",
           ".cache/typescript/5.4/node_modules/@types/x/index.d.ts",
           ".cache/torch/hub/checkpoints/model.pth",
           ".cache/thumbnails/normal/a.png",
           ".vscode-server/bin/1111/node",
           ".vscode-server/cli/servers/Stable-2222/server/node",
           ".cursor-server/bin/3333/node",
       }) {
    tree.file(home / rel, 10000);
  }
  // Makes 1111 the older of the two editor server copies. Stable-2222 lies under the other parent
  // folder, so the newest copy is picked across both parents together and only 1111 is offered.
  test::setModifiedSecondsAgo(home / ".vscode-server/bin/1111", 1000);
  const auto targets = Scanner(CleanerRegistry::makeCleaners(env, RegistryPlatform::linux, XdgDirs{})).scan();
  std::vector<std::string> found;
  for (const auto& target : targets) {
    if (target.kind().isCommand()) continue;  // tools installed on this machine
    // One line per target, its id and its paths relative to home, so that the result does not
    // depend on where the temporary tree lies.
    std::string line = target.id() + ":";
    for (const auto& p : target.kind().paths()) line += " " + p.lexically_relative(home).generic_string();
    found.push_back(line);
  }
  // The scan's order is not under test, so both lists are compared sorted by text.
  std::sort(found.begin(), found.end());
  // cursor-server is absent because its only copy is also its newest. other-caches is absent too:
  // each folder under .cache here already belongs to another row.
  const std::vector<std::string> expected{
      "bazel-cache: .cache/bazel",
      "bazelisk-cache: .cache/bazelisk",
      "pre-commit-cache: .cache/pre-commit",
      "thumbnails: .cache/thumbnails",
      "torch-cache: .cache/torch",
      "typescript-cache: .cache/typescript",
      "vscode-server/1111: .vscode-server/bin/1111",
      "yarn-berry-cache: .yarn/berry/cache",
  };
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace vorn
