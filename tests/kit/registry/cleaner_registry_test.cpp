/*
 * Checks the list built by CleanerRegistry against a hand-written table, row by row and in order,
 * and then checks how that list reacts to changes in the environment. testEnvironment supplies
 * fixed inputs, makeCleaners turns them into a list, and idsOf and expectedIds reduce both sides
 * to id sequences that can be compared. Rows may follow the tabled ones in the real list, so the
 * tests cut the list with original or index into it by the table's size. Each test builds its own
 * Environment and may alter it freely; the table is the only shared data and is constant.
 */
#include "registry/cleaner_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cleaners/command_cleaner.hpp"
#include "cleaners/path_cleaner.hpp"
#include "cleaners/per_project_cleaner.hpp"
#include "cleaners/versioned_dir_cleaner.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

// The catalogue as it should be: id, kind, family, level, regeneration cost,
// what it covers (relative paths, the command line, or the parent folder) and
// the name prefixes of versioned rows. The Flutter and temporary-folder rows
// cover folders of the environment, checked on their own.
struct Row {
  // The id doubles as the key of the display name, looked up as "cleaner." plus the id. The kind
  // is compared with the concrete class found by dynamic_cast: "path", "command", "versioned" or
  // "per-project".
  std::string id, kind;
  Family family;
  // Kept as text and compared with rawValue of the cleaner's enums, so the table also pins the raw
  // spelling of those values. They are not compared for the per-project row, whose branch in the
  // test never reads them.
  std::string level, regenCost;
  // Both are compared in order. A path row lists all its folders, while a command row holds
  // exactly one entry, the full command line. For a versioned row only the first entry of covers
  // is read, as the parent folder; a second one there would go unchecked.
  std::vector<std::string> covers, prefixes;
};
// Order is part of the expectation: the rows must match the start of the registry's list one to
// one, with per-project last. Adding or removing a row here also means changing the literal 103
// and 102 in the tests below. Ids must be unique, but folders may nest: user-logs covers
// Library/Logs, which contains the Library/Logs/CoreSimulator of coresimulator-logs. Likewise,
// haste-map- entries of the temporary folder appear both in the metro-cache command and in the
// prefixes of tmpdir-scratch.
const std::vector<Row> kExpected{
    {"derived-data", "path", Family::xcodeCore, "safe", "rebuild", {"Library/Developer/Xcode/DerivedData"}, {}},
    {"xcode-app-cache", "path", Family::xcodeCore, "safe", "rebuild", {"Library/Caches/com.apple.dt.Xcode"}, {}},
    {"xcode-products", "path", Family::xcodeCore, "safe", "rebuild", {"Library/Developer/Xcode/Products"}, {}},
    {"xcode-doc-cache",
     "path",
     Family::xcodeCore,
     "moderate",
     "redownload",
     {"Library/Developer/Xcode/DocumentationCache"},
     {}},
    {"xcode-downloads", "path", Family::xcodeCore, "moderate", "redownload", {"Library/Developer/Xcode/Downloads"}, {}},
    {"xcode-device-logs", "path", Family::xcodeCore, "safe", "rebuild", {"Library/Developer/Xcode/DeviceLogs"}, {}},
    {"ios-device-support",
     "path",
     Family::simulators,
     "moderate",
     "redownload",
     {"Library/Developer/Xcode/iOS DeviceSupport"},
     {}},
    {"watchos-device-support",
     "path",
     Family::simulators,
     "moderate",
     "redownload",
     {"Library/Developer/Xcode/watchOS DeviceSupport"},
     {}},
    {"tvos-device-support",
     "path",
     Family::simulators,
     "moderate",
     "redownload",
     {"Library/Developer/Xcode/tvOS DeviceSupport"},
     {}},
    {"coresimulator-caches",
     "path",
     Family::simulators,
     "safe",
     "rebuild",
     {"Library/Developer/CoreSimulator/Caches"},
     {}},
    {"coresimulator-logs", "path", Family::simulators, "safe", "rebuild", {"Library/Logs/CoreSimulator"}, {}},
    {"simctl-unavailable",
     "command",
     Family::simulators,
     "safe",
     "redownload",
     {"xcrun simctl delete unavailable"},
     {}},
    {"cocoapods-cache", "path", Family::cocoapods, "safe", "redownload", {"Library/Caches/CocoaPods"}, {}},
    {"cocoapods-repos", "path", Family::cocoapods, "moderate", "redownload", {".cocoapods/repos"}, {}},
    {"pub-cache", "path", Family::flutterDart, "moderate", "redownload", {".pub-cache"}, {}},
    {"dart-analysis-cache", "path", Family::flutterDart, "safe", "reindex", {".dartServer"}, {}},
    {"flutter-sdk-cache", "path", Family::flutterDart, "aggressive", "redownload", {}, {}},
    {"gradle-caches", "path", Family::androidGradle, "moderate", "redownload", {".gradle/caches"}, {}},
    {"gradle-wrapper", "path", Family::androidGradle, "moderate", "redownload", {".gradle/wrapper/dists"}, {}},
    {"gradle-daemon", "path", Family::androidGradle, "safe", "rebuild", {".gradle/daemon"}, {}},
    {"android-cache", "path", Family::androidGradle, "safe", "rebuild", {".android/cache"}, {}},
    {"android-build-cache", "path", Family::androidGradle, "safe", "rebuild", {".android/build-cache"}, {}},
    {"maven-repo", "path", Family::androidGradle, "moderate", "redownload", {".m2/repository"}, {}},
    {"konan", "path", Family::androidGradle, "aggressive", "redownload", {".konan"}, {}},
    {"android-ndk", "versioned", Family::androidGradle, "aggressive", "redownload", {"Library/Android/sdk/ndk"}, {}},
    {"android-system-images",
     "versioned",
     Family::androidGradle,
     "aggressive",
     "redownload",
     {"Library/Android/sdk/system-images"},
     {}},
    {"npm-cache", "path", Family::jsPackages, "safe", "redownload", {".npm/_cacache"}, {}},
    {"yarn-cache-lib", "path", Family::jsPackages, "safe", "redownload", {"Library/Caches/Yarn"}, {}},
    {"yarn-cache-xdg", "path", Family::jsPackages, "safe", "redownload", {".cache/yarn"}, {}},
    {"bun-cache", "command", Family::jsPackages, "safe", "redownload", {"bun pm cache rm"}, {}},
    {"pnpm-store-prune", "command", Family::jsPackages, "moderate", "redownload", {"pnpm store prune"}, {}},
    {"homebrew-cache", "path", Family::devMisc, "safe", "redownload", {"Library/Caches/Homebrew"}, {}},
    {"brew-cleanup", "command", Family::devMisc, "safe", "redownload", {"brew cleanup -s"}, {}},
    {"pip-cache", "path", Family::devMisc, "safe", "redownload", {"Library/Caches/pip"}, {}},
    {"swiftpm-cache", "path", Family::devMisc, "moderate", "redownload", {"Library/Caches/org.swift.swiftpm"}, {}},
    {"carthage-cache",
     "path",
     Family::devMisc,
     "moderate",
     "redownload",
     {"Library/Caches/org.carthage.CarthageKit"},
     {}},
    {"go-build", "path", Family::devMisc, "safe", "rebuild", {"Library/Caches/go-build"}, {}},
    {"go-mod", "path", Family::devMisc, "moderate", "redownload", {"go/pkg/mod"}, {}},
    {"cargo-registry", "path", Family::devMisc, "moderate", "redownload", {".cargo/registry"}, {}},
    {"cargo-git", "path", Family::devMisc, "moderate", "redownload", {".cargo/git"}, {}},
    {"rubygems", "path", Family::devMisc, "moderate", "redownload", {".gem"}, {}},
    {"ccache", "path", Family::devMisc, "safe", "rebuild", {".ccache", "Library/Caches/ccache"}, {}},
    {"uv-cache", "path", Family::devMisc, "safe", "redownload", {".cache/uv"}, {}},
    {"puppeteer-cache", "path", Family::devMisc, "safe", "redownload", {".cache/puppeteer"}, {}},
    {"playwright-cache", "path", Family::devMisc, "safe", "redownload", {"Library/Caches/ms-playwright"}, {}},
    {"huggingface-cache", "path", Family::devMisc, "aggressive", "redownload", {".cache/huggingface"}, {}},
    {"jetbrains-caches", "versioned", Family::macosGeneral, "safe", "rebuild", {"Library/Caches/JetBrains"}, {}},
    {"androidstudio-caches",
     "versioned",
     Family::macosGeneral,
     "safe",
     "rebuild",
     {"Library/Caches/Google"},
     {"AndroidStudio"}},
    {"vscode-caches",
     "path",
     Family::macosGeneral,
     "safe",
     "rebuild",
     {"Library/Application Support/Code/Cache", "Library/Application Support/Code/CachedData",
      "Library/Application Support/Code/Code Cache", "Library/Application Support/Code/GPUCache"},
     {}},
    {"cursor-caches",
     "path",
     Family::macosGeneral,
     "safe",
     "rebuild",
     {"Library/Application Support/Cursor/Cache", "Library/Application Support/Cursor/CachedData",
      "Library/Application Support/Cursor/Code Cache", "Library/Application Support/Cursor/GPUCache"},
     {}},
    {"user-logs", "path", Family::macosGeneral, "safe", "rebuild", {"Library/Logs"}, {}},
    {"crashreporter",
     "path",
     Family::macosGeneral,
     "safe",
     "rebuild",
     {"Library/Application Support/CrashReporter"},
     {}},
    {"tmpdir-scratch",
     "versioned",
     Family::macosGeneral,
     "safe",
     "rebuild",
     {},
     {"metro-", "react-native-", "haste-map-", "flutter_tools."}},
    {"trash", "path", Family::macosGeneral, "safe", "rebuild", {".Trash"}, {}},
    {"docker-prune", "command", Family::docker, "aggressive", "redownload", {"docker system prune -f"}, {}},
    {"docker-builder-prune", "command", Family::docker, "aggressive", "redownload", {"docker builder prune -f"}, {}},
    {"nuget-http-cache", "path", Family::dotNet, "safe", "redownload", {".local/share/NuGet/v3-cache"}, {}},
    {"nuget-plugins-cache", "path", Family::dotNet, "safe", "rebuild", {".local/share/NuGet/plugins-cache"}, {}},
    {"dotnet-toolresolver", "path", Family::dotNet, "safe", "rebuild", {".dotnet/toolResolverCache"}, {}},
    {"xamarin-mtbs", "path", Family::dotNet, "safe", "rebuild", {"Library/Caches/Xamarin/mtbs"}, {}},
    {"xamarin-components", "path", Family::dotNet, "safe", "redownload", {"Library/Caches/Xamarin/Components"}, {}},
    {"xamarin-android-sdk", "path", Family::dotNet, "moderate", "redownload", {".local/share/Xamarin"}, {}},
    {"dotnet-workload-clean", "command", Family::dotNet, "safe", "redownload", {"dotnet workload clean"}, {}},
    {"metro-cache",
     "command",
     Family::reactNative,
     "safe",
     "rebuild",
     {R"(rm -rf "$TMPDIR"/metro-cache "$TMPDIR"/metro-bundler-cache-* "$TMPDIR"/react-native-packager-cache-* "$TMPDIR"/haste-map-*)"},
     {}},
    {"watchman-state",
     "command",
     Family::reactNative,
     "safe",
     "rebuild",
     {"watchman watch-del-all; watchman shutdown-server"},
     {}},
    {"coursier-v1", "path", Family::jvm, "safe", "redownload", {"Library/Caches/Coursier/v1"}, {}},
    {"coursier-legacy", "path", Family::jvm, "safe", "redownload", {".coursier/cache"}, {}},
    {"coursier-jvm",
     "path",
     Family::jvm,
     "aggressive",
     "redownload",
     {"Library/Caches/Coursier/jvm", "Library/Caches/Coursier/arc"},
     {}},
    {"ivy2-cache", "path", Family::jvm, "safe", "redownload", {".ivy2/cache"}, {}},
    {"sbt-boot", "path", Family::jvm, "safe", "redownload", {".sbt/boot"}, {}},
    {"scala-cli-cache", "path", Family::jvm, "moderate", "redownload", {"Library/Caches/ScalaCli"}, {}},
    {"ammonite-cache", "path", Family::jvm, "safe", "rebuild", {".ammonite/cache"}, {}},
    {"kotlin-daemon", "path", Family::jvm, "safe", "rebuild", {"Library/Application Support/kotlin/daemon"}, {}},
    {"poetry-cache",
     "path",
     Family::python,
     "safe",
     "redownload",
     {"Library/Caches/pypoetry/cache", "Library/Caches/pypoetry/artifacts"},
     {}},
    {"poetry-venvs", "path", Family::python, "moderate", "redownload", {"Library/Caches/pypoetry/virtualenvs"}, {}},
    {"conda-clean", "command", Family::python, "safe", "redownload", {"conda clean --all --yes"}, {}},
    {"stack-snapshots", "path", Family::otherLangs, "moderate", "rebuild", {".stack/snapshots"}, {}},
    {"stack-programs", "path", Family::otherLangs, "moderate", "redownload", {".stack/programs"}, {}},
    {"cabal-packages",
     "path",
     Family::otherLangs,
     "safe",
     "redownload",
     {".cache/cabal/packages", ".cabal/packages"},
     {}},
    {"cabal-store",
     "path",
     Family::otherLangs,
     "moderate",
     "rebuild",
     {".local/state/cabal/store", ".cabal/store"},
     {}},
    {"hex-packages", "path", Family::otherLangs, "safe", "redownload", {".hex/packages"}, {}},
    {"rebar3-cache", "path", Family::otherLangs, "safe", "redownload", {".cache/rebar3"}, {}},
    {"zig-cache-global", "path", Family::otherLangs, "safe", "rebuild", {".cache/zig"}, {}},
    {"nim-cache", "path", Family::otherLangs, "safe", "rebuild", {".cache/nim"}, {}},
    {"composer-cache", "path", Family::otherLangs, "safe", "redownload", {"Library/Caches/composer"}, {}},
    {"deno-cache", "path", Family::jsPackages, "safe", "redownload", {"Library/Caches/deno"}, {}},
    {"cypress-cache", "path", Family::jsPackages, "safe", "redownload", {"Library/Caches/Cypress"}, {}},
    {"electron-cache", "path", Family::jsPackages, "safe", "redownload", {"Library/Caches/electron"}, {}},
    {"electron-builder-cache",
     "path",
     Family::jsPackages,
     "safe",
     "redownload",
     {"Library/Caches/electron-builder", ".cache/electron-builder"},
     {}},
    {"node-gyp-cache", "path", Family::jsPackages, "safe", "redownload", {"Library/Caches/node-gyp", ".node-gyp"}, {}},
    {"corepack-cache", "path", Family::jsPackages, "safe", "redownload", {".cache/node/corepack"}, {}},
    {"node-sass-cache", "path", Family::jsPackages, "safe", "redownload", {".npm/node-sass"}, {}},
    {"vscode-extra",
     "path",
     Family::macosGeneral,
     "safe",
     "rebuild",
     {"Library/Application Support/Code/Service Worker/CacheStorage",
      "Library/Application Support/Code/CachedExtensionVSIXs", "Library/Application Support/Code/logs",
      "Library/Caches/com.microsoft.VSCode"},
     {}},
    {"cursor-extra",
     "path",
     Family::macosGeneral,
     "safe",
     "rebuild",
     {"Library/Application Support/Cursor/Service Worker/CacheStorage", "Library/Application Support/Cursor/logs"},
     {}},
    {"zed-caches",
     "path",
     Family::macosGeneral,
     "safe",
     "rebuild",
     {"Library/Caches/dev.zed.Zed", "Library/Caches/Zed", "Library/Logs/Zed"},
     {}},
    {"fleet-caches",
     "path",
     Family::macosGeneral,
     "safe",
     "reindex",
     {"Library/Caches/JetBrains/Fleet", "Library/Logs/JetBrains/Fleet"},
     {}},
    {"terraform-plugin-cache", "path", Family::devMisc, "moderate", "redownload", {".terraform.d/plugin-cache"}, {}},
    {"vagrant-tmp", "path", Family::devMisc, "safe", "redownload", {".vagrant.d/tmp"}, {}},
    {"minikube-cache", "path", Family::devMisc, "moderate", "redownload", {".minikube/cache"}, {}},
    {"sccache", "path", Family::devMisc, "safe", "rebuild", {"Library/Caches/Mozilla.sccache"}, {}},
    {"unity-bee", "path", Family::gameEngines, "moderate", "rebuild", {"Library/Unity/cache/bee"}, {}},
    {"unity-upm", "path", Family::gameEngines, "safe", "redownload", {"Library/Caches/Unity/upm"}, {}},
    {"per-project", "per-project", Family::perProject, "", "", {}, {}},
};

// Returns a fresh value on each call, so a test can change its copy without affecting another. The
// roots mix a folder under the home, the home itself, a folder on another volume and a repeated
// entry, which gives resolvedProjectRoots something to work on. The Flutter path lies outside the
// home and contains a space, so it also shows that neither gets in the way.
Environment testEnvironment() {
  Environment env;
  env.home = "/Users/dev";
  env.tmpDir = "/private/var/folders/xy/T";
  env.projectRoots = {"~/Code", "~", "/Volumes/Work", "~/Code"};
  env.keepRecentDays = 9;
  env.flutterBinCache = "/opt/flutter sdk/bin/cache";
  return env;
}

// Keeps the order of the list, so a position found in the result is also the position of the
// cleaner itself; the Flutter test relies on this. Each element is dereferenced, so the list must
// hold no null pointers.
std::vector<std::string> idsOf(const CleanerList& cleaners) {
  std::vector<std::string> ids;
  for (const auto& c : cleaners) ids.push_back(c->id());
  return ids;
}

// The ids of the table in order, leaving out at most the one row that depends on the environment:
// 103 ids with Flutter, 102 without.
std::vector<std::string> expectedIds(bool withFlutter) {
  std::vector<std::string> ids;
  for (const auto& row : kExpected) {
    if (withFlutter || row.id != "flutter-sdk-cache") ids.push_back(row.id);
  }
  return ids;
}

// The cleaners of the original catalogue: the first entries of the list, the
// rows added since following them.
CleanerList original(CleanerList all, std::size_t count) {
  // A list that is too short is reported here but does not stop the test, since a fatal assertion
  // cannot be used in a function that returns a value.
  EXPECT_GE(all.size(), count);
  // The minimum keeps resize from ever growing the list. Growing would append empty pointers, and
  // idsOf would then crash on them instead of letting the comparison report the missing ids.
  all.resize(std::min(all.size(), count));
  return all;
}

// The only test that names the platform; the others take the default of makeCleaners.
TEST(CleanerRegistry, EveryRowAsCatalogued) {
  const Environment env = testEnvironment();
  const auto cleaners = original(CleanerRegistry::makeCleaners(env, RegistryPlatform::macos), kExpected.size());
  // Guards the table itself: a row lost or added by accident would otherwise shift the
  // expectation, because the list is cut to the table's size.
  ASSERT_EQ(kExpected.size(), 103u);
  // Must be fatal and come before the loop. Once the two id lists are equal their lengths are too,
  // so the index below is valid on both sides and pairs each cleaner with its own row.
  ASSERT_EQ(idsOf(cleaners), expectedIds(true));
  for (std::size_t i = 0; i < cleaners.size(); ++i) {
    const Cleaner& c = *cleaners[i];
    const Row& row = kExpected[i];
    // Adds the row's id to a failure message, since the same assertions run for many rows.
    SCOPED_TRACE(row.id);
    EXPECT_EQ(c.family(), row.family);
    if (row.kind == "per-project") {
      // This name is compared with a fixed text instead of a lookup by id.
      EXPECT_EQ(c.name(), "Artefactos por proyecto");
    } else {
      EXPECT_EQ(c.name(), L10n::t("cleaner." + row.id));
      // The comparison above would also pass if the lookup handed back the key for a missing text,
      // as both sides would then be the same key. This line catches that case.
      EXPECT_NE(c.name(), "cleaner." + row.id) << "no text for the name";
    }
    // The branch follows the real class of the cleaner, and the kind is checked inside it. A row
    // built with the wrong class therefore fails on its kind instead of skipping its checks.
    if (const auto* p = dynamic_cast<const PathCleaner*>(&c)) {
      EXPECT_EQ(row.kind, "path");
      EXPECT_EQ(rawValue(p->level()), row.level);
      EXPECT_EQ(rawValue(p->regenCost()), row.regenCost);
      // The same value is expected in the path, command and versioned branches, which is why the
      // table has no column for it.
      EXPECT_EQ(p->reversibility(), Reversibility::regenerable);
      // The Flutter row has nothing in covers because its folder comes from the environment and is
      // not relative to the home. Its home and paths are checked in FlutterRowOnlyWithAnSdkCache.
      if (row.id != "flutter-sdk-cache") {
        EXPECT_EQ(p->home(), env.home);
        EXPECT_EQ(p->relativePaths(), row.covers);
      }
    } else if (const auto* m = dynamic_cast<const CommandCleaner*>(&c)) {
      EXPECT_EQ(row.kind, "command");
      EXPECT_EQ(rawValue(m->level()), row.level);
      EXPECT_EQ(rawValue(m->regenCost()), row.regenCost);
      EXPECT_EQ(m->reversibility(), Reversibility::regenerable);
      // The single command is wrapped in a vector to match the type of covers, which also requires
      // the row to hold exactly one entry.
      EXPECT_EQ(std::vector<std::string>{m->command()}, row.covers);
      // A command row must report zero bytes as its estimate, whatever the command is.
      EXPECT_EQ(m->estimateBytes(), 0);
    } else if (const auto* v = dynamic_cast<const VersionedDirCleaner*>(&c)) {
      EXPECT_EQ(row.kind, "versioned");
      EXPECT_EQ(rawValue(v->level()), row.level);
      EXPECT_EQ(rawValue(v->regenCost()), row.regenCost);
      EXPECT_EQ(v->reversibility(), Reversibility::regenerable);
      // Without an entry in covers the parent is the temporary folder, as for tmpdir-scratch:
      // /private/var/folders/xy/T. Otherwise the entry is joined to the home, so
      // androidstudio-caches gives /Users/dev/Library/Caches/Google.
      EXPECT_EQ(v->parent(), row.covers.empty() ? env.tmpDir : env.home / row.covers[0]);
      // An empty list is compared as well, so jetbrains-caches must have no prefixes at all, while
      // androidstudio-caches must have just "AndroidStudio".
      EXPECT_EQ(v->prefixes(), row.prefixes);
    } else {
      // Reached by anything that is none of the three classes above. The cast below makes a
      // cleaner of some further class fail here instead of passing unnoticed.
      EXPECT_EQ(row.kind, "per-project");
      EXPECT_NE(dynamic_cast<const PerProjectCleaner*>(&c), nullptr);
    }
  }
}

// Covers both states of the optional SDK cache: with it the row sits at its fixed place in the
// list, and without it the row disappears while the others keep their order.
TEST(CleanerRegistry, FlutterRowOnlyWithAnSdkCache) {
  Environment env = testEnvironment();
  const auto with = CleanerRegistry::makeCleaners(env);
  const auto ids = idsOf(with);
  const auto at = std::find(ids.begin(), ids.end(), "flutter-sdk-cache");
  // Fatal, because the lines below dereference the iterator and its neighbours.
  ASSERT_NE(at, ids.end());
  EXPECT_EQ(*(at - 1), "dart-analysis-cache");
  EXPECT_EQ(*(at + 1), "gradle-caches");
  // The position in ids is reused as an index into the list. The cast to a reference throws if the
  // row is of another class, which ends the test as a failure. The result points into the list, so
  // the list has to stay alive while it is used.
  const auto& flutter = dynamic_cast<const PathCleaner&>(*with[static_cast<std::size_t>(at - ids.begin())]);
  // The absolute folder is expressed as the root plus a relative path: "/" joined with
  // "opt/flutter sdk/bin/cache" gives back /opt/flutter sdk/bin/cache. The relative part has no
  // leading slash, as joining an absolute path would discard the home before it.
  EXPECT_EQ(flutter.home(), fs::path("/"));
  EXPECT_EQ(flutter.relativePaths(), std::vector<std::string>{"opt/flutter sdk/bin/cache"});
  // Reads the optional value, so it has to come before the reset below.
  EXPECT_EQ(flutter.paths(), std::vector<fs::path>{*env.flutterBinCache});

  env.flutterBinCache.reset();
  // One less than the table's 103 rows. If the Flutter row were still present, the cut would drop
  // per-project and leave unity-upm as the last entry, so the check on back() would fail.
  const auto without = original(CleanerRegistry::makeCleaners(env), 102);
  EXPECT_EQ(without.back()->id(), "per-project");
  EXPECT_EQ(idsOf(without), expectedIds(false));
}

TEST(CleanerRegistry, PerProjectCleanerTakesTheEnvironment) {
  Environment env = testEnvironment();
  // The two clock readings bracket the construction. The cleaner's now() is read after both and
  // must still fall between them, which shows that the time is fixed when the list is built and
  // not taken afresh on each call.
  const auto before = std::chrono::system_clock::now();
  const auto cleaners = CleanerRegistry::makeCleaners(env);
  const auto after = std::chrono::system_clock::now();
  // Index 102, the last row of the table, which holds only while the Flutter cache is set. The end
  // of the list would not do, since further rows may follow; at() throws if the list is too short.
  const auto& perProject = dynamic_cast<const PerProjectCleaner&>(*cleaners.at(kExpected.size() - 1));
  // Compared with what the environment itself resolves, so this checks that the roots are passed
  // on, not how "~" or the repeated entry is handled.
  EXPECT_EQ(perProject.roots(), env.resolvedProjectRoots());
  EXPECT_EQ(perProject.keepRecentDays(), 9);
  EXPECT_GE(perProject.now(), before);
  EXPECT_LE(perProject.now(), after);
  // Only the folder names and their order are compared; the other fields of the specs are not
  // checked here.
  std::vector<std::string> names, standard;
  for (const auto& s : perProject.specs()) names.push_back(s.dirName);
  for (const auto& s : PerProjectCleaner::catalogueSpecs()) standard.push_back(s.dirName);
  EXPECT_EQ(names, standard);

  // With no roots the cleaner is still listed at the same index and simply has nothing to search.
  // The row thus does not depend on the roots in the way the Flutter row depends on its cache.
  env.projectRoots.clear();
  const auto none = CleanerRegistry::makeCleaners(env);
  EXPECT_EQ(none.at(kExpected.size() - 1)->id(), "per-project");
  EXPECT_TRUE(dynamic_cast<const PerProjectCleaner&>(*none.at(kExpected.size() - 1)).roots().empty());
}

// Compares the whole list, including rows after the tabled ones, under the default setting, an
// empty set and a set of two families. The ids must be identical each time, so code that wants
// only the enabled families cannot count on makeCleaners to leave out the rest.
TEST(CleanerRegistry, EnabledFamiliesDoNotFilter) {
  Environment env = testEnvironment();
  const auto all = idsOf(CleanerRegistry::makeCleaners(env));
  env.enabledFamilies = std::set<Family>{};
  EXPECT_EQ(idsOf(CleanerRegistry::makeCleaners(env)), all);
  env.enabledFamilies = std::set<Family>{Family::docker, Family::jvm};
  EXPECT_EQ(idsOf(CleanerRegistry::makeCleaners(env)), all);
  // A set drops repeats, so equal sizes mean that no id occurs twice anywhere in the list.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << "ids are unique";
}

// The expected paths are the home of the test environment joined with fixed folders, and their
// order counts too.
TEST(CleanerRegistry, ProtectedPaths) {
  Environment env = testEnvironment();
  const std::vector<fs::path> expected{
      "/Users/dev/Library/Developer/Xcode/Archives",
      "/Users/dev/Library/Developer/Xcode/UserData",
      "/Users/dev/Library/Developer/CoreSimulator/Devices",
      "/Users/dev/.android/avd",
      "/Users/dev/.flutter",
      "/Users/dev/.swiftpm",
  };
  EXPECT_EQ(CleanerRegistry::protectedPaths(env), expected);
  // Neither a user's own exclusion nor the loss of all project roots may change the result: "~/x"
  // must not show up in it. The list depends on neither of these settings.
  env.extraExclusions = {"~/x"};
  env.projectRoots.clear();
  EXPECT_EQ(CleanerRegistry::protectedPaths(env), expected);
}

}  // namespace
}  // namespace vorn
