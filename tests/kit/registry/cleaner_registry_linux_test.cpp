/*
 * Checks the list of cleaners the registry builds for Linux, with the macOS list as reference.
 * coverage() reduces a list to a map from row id to the folders or command it covers, so whole
 * lists can be compared, and moved() computes what that map should become when an XDG variable
 * relocates a base folder. The first tests work on such lists without scanning. The later ones
 * fill temporary homes and run the cleaners, down to a cache written by a real go build.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "cleaners/command_cleaner.hpp"
#include "cleaners/path_cleaner.hpp"
#include "cleaners/per_project_cleaner.hpp"
#include "cleaners/versioned_dir_cleaner.hpp"
#include "engine/scanner.hpp"
#include "registry/cleaner_registry.hpp"
#include "support/real_tool.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using Covers = std::vector<std::string>;
constexpr auto kLinux = RegistryPlatform::linux;
constexpr auto kMacos = RegistryPlatform::macos;

// What each row covers on Linux: relative paths, the command line, or the
// parent folder; the Flutter and temporary-folder rows cover folders of the
// environment and are checked on their own.
const std::vector<std::pair<std::string, Covers>> kLinuxTable{
    {"derived-data", {"Library/Developer/Xcode/DerivedData"}},
    {"xcode-app-cache", {"Library/Caches/com.apple.dt.Xcode"}},
    {"xcode-products", {"Library/Developer/Xcode/Products"}},
    {"xcode-doc-cache", {"Library/Developer/Xcode/DocumentationCache"}},
    {"xcode-downloads", {"Library/Developer/Xcode/Downloads"}},
    {"xcode-device-logs", {"Library/Developer/Xcode/DeviceLogs"}},
    {"ios-device-support", {"Library/Developer/Xcode/iOS DeviceSupport"}},
    {"watchos-device-support", {"Library/Developer/Xcode/watchOS DeviceSupport"}},
    {"tvos-device-support", {"Library/Developer/Xcode/tvOS DeviceSupport"}},
    {"coresimulator-caches", {"Library/Developer/CoreSimulator/Caches"}},
    {"coresimulator-logs", {"Library/Logs/CoreSimulator"}},
    {"simctl-unavailable", {"xcrun simctl delete unavailable"}},
    {"cocoapods-cache", {"Library/Caches/CocoaPods"}},
    {"cocoapods-repos", {".cocoapods/repos"}},
    {"pub-cache", {".pub-cache"}},
    {"dart-analysis-cache", {".dartServer"}},
    {"flutter-sdk-cache", {}},
    {"gradle-caches", {".gradle/caches"}},
    {"gradle-wrapper", {".gradle/wrapper/dists"}},
    {"gradle-daemon", {".gradle/daemon"}},
    {"android-cache", {".android/cache"}},
    {"android-build-cache", {".android/build-cache"}},
    {"maven-repo", {".m2/repository"}},
    {"konan", {".konan"}},
    {"android-ndk", {"Android/Sdk/ndk"}},
    {"android-system-images", {"Android/Sdk/system-images"}},
    {"npm-cache", {".npm/_cacache"}},
    {"yarn-cache-lib", {".cache/yarn"}},
    {"yarn-cache-xdg", {".cache/yarn"}},
    {"bun-cache", {"bun pm cache rm"}},
    {"pnpm-store-prune", {"pnpm store prune"}},
    {"homebrew-cache", {".cache/Homebrew"}},
    {"brew-cleanup", {"brew cleanup -s"}},
    {"pip-cache", {".cache/pip"}},
    {"swiftpm-cache", {".cache/org.swift.swiftpm"}},
    {"carthage-cache", {"Library/Caches/org.carthage.CarthageKit"}},
    {"go-build", {".cache/go-build"}},
    {"go-mod", {"go/pkg/mod"}},
    {"cargo-registry", {".cargo/registry"}},
    {"cargo-git", {".cargo/git"}},
    {"rubygems", {".gem"}},
    {"ccache", {".ccache", ".cache/ccache"}},
    {"uv-cache", {".cache/uv"}},
    {"puppeteer-cache", {".cache/puppeteer"}},
    {"playwright-cache", {".cache/ms-playwright"}},
    {"huggingface-cache", {".cache/huggingface"}},
    {"jetbrains-caches", {".cache/JetBrains"}},
    {"androidstudio-caches", {".cache/Google"}},
    {"vscode-caches",
     {".config/Code/Cache", ".config/Code/CachedData", ".config/Code/Code Cache", ".config/Code/GPUCache"}},
    {"cursor-caches",
     {".config/Cursor/Cache", ".config/Cursor/CachedData", ".config/Cursor/Code Cache", ".config/Cursor/GPUCache"}},
    {"user-logs", {"Library/Logs"}},
    {"crashreporter", {"Library/Application Support/CrashReporter"}},
    {"tmpdir-scratch", {}},
    {"trash", {".local/share/Trash"}},
    {"docker-prune", {"docker system prune -f"}},
    {"docker-builder-prune", {"docker builder prune -f"}},
    {"nuget-http-cache", {".local/share/NuGet/v3-cache"}},
    {"nuget-plugins-cache", {".local/share/NuGet/plugins-cache"}},
    {"dotnet-toolresolver", {".dotnet/toolResolverCache"}},
    {"xamarin-mtbs", {"Library/Caches/Xamarin/mtbs"}},
    {"xamarin-components", {"Library/Caches/Xamarin/Components"}},
    {"xamarin-android-sdk", {".local/share/Xamarin"}},
    {"dotnet-workload-clean", {"dotnet workload clean"}},
    {"metro-cache",
     {R"(rm -rf "${TMPDIR:-/tmp}"/metro-cache "${TMPDIR:-/tmp}"/metro-bundler-cache-* "${TMPDIR:-/tmp}"/react-native-packager-cache-* "${TMPDIR:-/tmp}"/haste-map-*)"}},
    {"watchman-state", {"watchman watch-del-all; watchman shutdown-server"}},
    {"coursier-v1", {".cache/coursier/v1"}},
    {"coursier-legacy", {".coursier/cache"}},
    {"coursier-jvm", {".cache/coursier/jvm", ".cache/coursier/arc"}},
    {"ivy2-cache", {".ivy2/cache"}},
    {"sbt-boot", {".sbt/boot"}},
    {"scala-cli-cache", {".cache/scalacli"}},
    {"ammonite-cache", {".ammonite/cache"}},
    {"kotlin-daemon", {".local/share/kotlin/daemon"}},
    {"poetry-cache", {".cache/pypoetry/cache", ".cache/pypoetry/artifacts"}},
    {"poetry-venvs", {".cache/pypoetry/virtualenvs"}},
    {"conda-clean", {"conda clean --all --yes"}},
    {"stack-snapshots", {".stack/snapshots"}},
    {"stack-programs", {".stack/programs"}},
    {"cabal-packages", {".cache/cabal/packages", ".cabal/packages"}},
    {"cabal-store", {".local/state/cabal/store", ".cabal/store"}},
    {"hex-packages", {".hex/packages"}},
    {"rebar3-cache", {".cache/rebar3"}},
    {"zig-cache-global", {".cache/zig"}},
    {"nim-cache", {".cache/nim"}},
    {"composer-cache", {".cache/composer", ".composer/cache"}},
    {"deno-cache", {".cache/deno"}},
    {"cypress-cache", {".cache/Cypress"}},
    {"electron-cache", {".cache/electron"}},
    {"electron-builder-cache", {".cache/electron-builder"}},
    {"node-gyp-cache", {".cache/node-gyp", ".node-gyp"}},
    {"corepack-cache", {".cache/node/corepack"}},
    {"node-sass-cache", {".npm/node-sass"}},
    {"vscode-extra",
     {".config/Code/Service Worker/CacheStorage", ".config/Code/CachedExtensionVSIXs", ".config/Code/logs"}},
    {"cursor-extra", {".config/Cursor/Service Worker/CacheStorage", ".config/Cursor/logs"}},
    {"zed-caches", {".cache/zed", ".local/share/zed/logs"}},
    {"fleet-caches", {".cache/JetBrains/Fleet"}},
    {"terraform-plugin-cache", {".terraform.d/plugin-cache"}},
    {"vagrant-tmp", {".vagrant.d/tmp"}},
    {"minikube-cache", {".minikube/cache"}},
    {"sccache", {".cache/sccache"}},
    {"unity-bee", {".cache/unity3d/bee"}},
    {"unity-upm", {".config/unity3d/cache/npm", ".config/unity3d/cache/packages"}},
    {"per-project", {}},
};

// Gives the registry fixed inputs, so the expected rows do not depend on who runs the tests. Tests
// that scan pass a temporary home and then replace tmpDir and clear flutterBinCache, because these
// defaults could name real folders of the machine.
Environment linuxEnvironment(fs::path home = "/home/dev") {
  Environment env;
  env.home = std::move(home);
  env.tmpDir = "/tmp";
  env.keepRecentDays = 9;
  env.flutterBinCache = "/opt/flutter/bin/cache";
  return env;
}

// What a cleaner covers: its relative paths, its command line, or its parent
// folder relative to home.
Covers coverOf(const Cleaner& c, const Environment& env) {
  if (const auto* p = dynamic_cast<const PathCleaner*>(&c)) return p->relativePaths();
  if (const auto* m = dynamic_cast<const CommandCleaner*>(&c)) return {m->command()};
  if (const auto* v = dynamic_cast<const VersionedDirCleaner*>(&c)) {
    // The parent is stored as a full path, so home is taken off to match the table:
    // /home/dev/Android/Sdk/ndk becomes Android/Sdk/ndk. The conversion is purely textual and does
    // not need the folder to exist.
    return {v->parent().lexically_relative(env.home).generic_string()};
  }
  // Other kinds of cleaner, such as the per-project one, have no fixed folder to report and come
  // out as an empty list.
  return {};
}

// The map drops the order of the rows, and a repeated id would overwrite the earlier entry. Order
// is therefore checked separately, on the lists themselves.
std::map<std::string, Covers> coverage(const CleanerList& cleaners, const Environment& env) {
  std::map<std::string, Covers> result;
  for (const auto& c : cleaners) result[c->id()] = coverOf(*c, env);
  return result;
}

// The same rows with one folder prefix replaced wherever a path starts with it.
std::map<std::string, Covers> moved(std::map<std::string, Covers> table, const std::string& from,
                                    const std::string& to) {
  for (auto& [id, covers] : table) {
    for (auto& path : covers) {
      // The added slash makes the match end at a folder boundary: with from ".cache" and to
      // "xdg/cache", ".cache/pip" becomes "xdg/cache/pip", while a sibling such as ".cachex/pip"
      // would stay. Command lines pass through the same test and stay as they are unless they
      // begin with that prefix.
      if (path.starts_with(from + "/")) path = to + path.substr(from.size());
    }
  }
  return table;
}

TEST(CleanerRegistryLinux, EveryRowHasItsLinuxFolders) {
  const Environment env = linuxEnvironment();
  // The original catalogue: the first entries of either list.
  auto linux = CleanerRegistry::makeCleaners(env, kLinux, XdgDirs{});
  auto macos = CleanerRegistry::makeCleaners(env, kMacos, XdgDirs{});
  // The exact count makes an edit of the table a deliberate act. These three checks are assertions
  // because the loop below indexes both lists by table position, and resizing a shorter list would
  // pad it with empty entries that the loop then dereferences.
  ASSERT_EQ(kLinuxTable.size(), 103u);
  ASSERT_GE(linux.size(), kLinuxTable.size());
  ASSERT_GE(macos.size(), kLinuxTable.size());
  // Rows after the table's length are cut off here, so entries appended to either list do not
  // disturb this test. An entry inserted earlier shifts the positions and fails it.
  linux.resize(kLinuxTable.size());
  macos.resize(kLinuxTable.size());
  for (std::size_t i = 0; i < linux.size(); ++i) {
    const Cleaner& c = *linux[i];
    const Cleaner& m = *macos[i];
    const auto& [id, covers] = kLinuxTable[i];
    SCOPED_TRACE(id);
    // Stopping at the first mismatch avoids a flood of failures, since once the ids are out of
    // step each later comparison would pair unrelated rows.
    ASSERT_EQ(c.id(), id);
    EXPECT_EQ(m.id(), id) << "the two tables list the same ids in the same order";
    EXPECT_EQ(c.name(), m.name());
    EXPECT_EQ(c.family(), m.family());
    // Applied to a reference to a polymorphic object, typeid gives the type of the actual object,
    // so this compares the concrete cleaner classes and not the common base.
    EXPECT_EQ(typeid(c), typeid(m)) << "same kind of cleaner";
    if (const auto* p = dynamic_cast<const PathCleaner*>(&c)) {
      // A cast to a reference throws std::bad_cast when the types differ, so a mismatch cannot
      // slip through to the comparisons below.
      const auto& mp = dynamic_cast<const PathCleaner&>(m);
      EXPECT_EQ(p->level(), mp.level());
      EXPECT_EQ(p->regenCost(), mp.regenCost());
      EXPECT_EQ(p->reversibility(), Reversibility::regenerable);
      // The Flutter row takes its folder from env.flutterBinCache and not from home, so the table
      // entry is empty and the two platforms are compared with each other.
      if (id == "flutter-sdk-cache") {
        EXPECT_EQ(p->paths(), mp.paths());
      } else {
        EXPECT_EQ(p->home(), env.home);
        EXPECT_EQ(p->relativePaths(), covers);
      }
    } else if (const auto* cmd = dynamic_cast<const CommandCleaner*>(&c)) {
      const auto& mc = dynamic_cast<const CommandCleaner&>(m);
      EXPECT_EQ(cmd->level(), mc.level());
      EXPECT_EQ(cmd->regenCost(), mc.regenCost());
      EXPECT_EQ(cmd->tool(), mc.tool());
      EXPECT_EQ(Covers{cmd->command()}, covers);
    } else if (const auto* v = dynamic_cast<const VersionedDirCleaner*>(&c)) {
      const auto& mv = dynamic_cast<const VersionedDirCleaner&>(m);
      EXPECT_EQ(v->level(), mv.level());
      EXPECT_EQ(v->regenCost(), mv.regenCost());
      EXPECT_EQ(v->prefixes(), mv.prefixes());
      // An empty table entry stands for the temporary folder. Otherwise the first path is joined
      // to home, so "Android/Sdk/ndk" is expected as /home/dev/Android/Sdk/ndk.
      EXPECT_EQ(v->parent(), covers.empty() ? env.tmpDir : env.home / covers[0]);
    } else {
      // A row that matches none of the kinds above has to be the per-project cleaner, so a new
      // kind of cleaner in the table fails here until it gets a branch of its own.
      EXPECT_NE(dynamic_cast<const PerProjectCleaner*>(&c), nullptr);
    }
  }
}

TEST(CleanerRegistryLinux, NoRowNamesAFolderTwice) {
  // A folder listed twice in one row would count its size twice.
  const Environment env = linuxEnvironment();
  for (const auto platform : {kLinux, kMacos}) {
    for (const auto& [id, covers] : coverage(CleanerRegistry::makeCleaners(env, platform, XdgDirs{}), env)) {
      SCOPED_TRACE(id);
      // A set drops duplicates, so a smaller set means a repeated path. The comparison stays
      // within one row and looks for equal text: yarn-cache-lib and yarn-cache-xdg may both name
      // .cache/yarn, and a folder nested in another goes unnoticed here.
      EXPECT_EQ(std::set<std::string>(covers.begin(), covers.end()).size(), covers.size());
    }
  }
}

TEST(CleanerRegistryLinux, XdgFoldersInsideHomeMoveTheirRows) {
  const Environment env = linuxEnvironment();
  const auto plain = coverage(CleanerRegistry::makeCleaners(env, kLinux, XdgDirs{}), env);
  struct Case {
    // A pointer to member lets each case choose which variable to set, so one loop serves all
    // four.
    std::optional<std::string> XdgDirs::*variable;
    std::string value;
    std::string from;
    std::optional<std::string> to;  // absent: ignored, nothing moves
  };
  // A value counts only if it lies strictly below home once its dots are resolved.
  // /home/dev/./a/../xdg becomes /home/dev/xdg and moves the rows to "xdg", while
  // /home/dev/../other/cache leaves home and is ignored. /home/devel/cache begins with the same
  // letters as /home/dev but is a different folder, so a plain prefix comparison would wrongly
  // accept it.
  const std::vector<Case> cases{
      {&XdgDirs::cacheHome, "/home/dev/xdg/cache", ".cache", "xdg/cache"},
      {&XdgDirs::cacheHome, "/home/dev/xdg/cache/", ".cache", "xdg/cache"},
      {&XdgDirs::cacheHome, "/home/dev/./a/../xdg", ".cache", "xdg"},
      {&XdgDirs::cacheHome, "/home/dev/.cache", ".cache", ".cache"},
      {&XdgDirs::configHome, "/home/dev/settings", ".config", "settings"},
      {&XdgDirs::dataHome, "/home/dev/data", ".local/share", "data"},
      {&XdgDirs::stateHome, "/home/dev/var/state", ".local/state", "var/state"},
      // Outside the home folder, the home folder itself, or not absolute.
      {&XdgDirs::cacheHome, "/var/cache/dev", ".cache", std::nullopt},
      {&XdgDirs::cacheHome, "/home/devel/cache", ".cache", std::nullopt},
      {&XdgDirs::cacheHome, "/home/dev/../other/cache", ".cache", std::nullopt},
      {&XdgDirs::cacheHome, "/home/dev", ".cache", std::nullopt},
      {&XdgDirs::cacheHome, "/home/dev/", ".cache", std::nullopt},
      {&XdgDirs::cacheHome, "xdg/cache", ".cache", std::nullopt},
      {&XdgDirs::configHome, "/etc/xdg", ".config", std::nullopt},
      {&XdgDirs::dataHome, "data", ".local/share", std::nullopt},
      {&XdgDirs::stateHome, "/", ".local/state", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " <- " + c.value);
    XdgDirs xdg;
    // The member access c.variable binds tighter than the .* operator, so this assigns to the
    // field the case points at. The other three stay unset and keep their default folders.
    xdg.*c.variable = c.value;
    const auto got = coverage(CleanerRegistry::makeCleaners(env, kLinux, xdg), env);
    // The expected map is derived from the plain one, so the comparison also proves that rows
    // outside the moved folder stayed where they were.
    EXPECT_EQ(got, c.to ? moved(plain, c.from, *c.to) : plain);
  }
  // The cases above that move anything do move the rows that live there.
  EXPECT_NE(moved(plain, ".cache", "x"), plain);
  EXPECT_NE(moved(plain, ".config", "x"), plain);
  EXPECT_NE(moved(plain, ".local/share", "x"), plain);
  EXPECT_NE(moved(plain, ".local/state", "x"), plain);
}

// /home linked to /var/home: home comes resolved, the variable as the user
// wrote it, through the link; the rows move all the same.
TEST(CleanerRegistryLinux, AnXdgFolderWrittenThroughALinkedHomeMovesItsRows) {
  test::TempTree tree;
  const fs::path home = tree.dir("var/home/dev");
  // The first argument is the link and the second its target, so tree/home/dev and
  // tree/var/home/dev are the same folder under two spellings.
  tree.link("home", tree / "var/home");
  const Environment env = linuxEnvironment(home);
  XdgDirs xdg;
  // Compared as text, this path lies outside the resolved home, so the link has to be followed
  // before the two are compared. The test does not create xdg/cache, so that step also has to cope
  // with a path whose last parts do not exist.
  xdg.cacheHome = (tree / "home/dev/xdg/cache").string();
  EXPECT_EQ(coverage(CleanerRegistry::makeCleaners(env, kLinux, xdg), env),
            moved(coverage(CleanerRegistry::makeCleaners(env, kLinux, XdgDirs{}), env), ".cache", "xdg/cache"));
}

TEST(CleanerRegistryLinux, AllXdgFoldersTogetherAndNoneOnMacos) {
  const Environment env = linuxEnvironment();
  // The values are assigned by position. The first letters in the expectations below show which is
  // which: c for cache, f for config, d for data and s for state.
  const XdgDirs xdg{"/home/dev/c", "/home/dev/f", "/home/dev/d", "/home/dev/s"};
  const auto linux = coverage(CleanerRegistry::makeCleaners(env, kLinux, xdg), env);
  EXPECT_EQ(linux.at("pip-cache"), Covers{"c/pip"});
  EXPECT_EQ(linux.at("jetbrains-caches"), Covers{"c/JetBrains"});
  EXPECT_EQ(linux.at("vscode-extra"),
            (Covers{"f/Code/Service Worker/CacheStorage", "f/Code/CachedExtensionVSIXs", "f/Code/logs"}));
  EXPECT_EQ(linux.at("zed-caches"), (Covers{"c/zed", "d/zed/logs"}));
  // Only the first path of this row follows the state folder; the older .cabal/store sits directly
  // in home and stays. The next check shows the same for a row with no XDG path at all.
  EXPECT_EQ(linux.at("cabal-store"), (Covers{"s/cabal/store", ".cabal/store"}));
  EXPECT_EQ(linux.at("gradle-caches"), Covers{".gradle/caches"});

  // The macOS table takes no XDG folder: it is the same with or without them.
  EXPECT_EQ(coverage(CleanerRegistry::makeCleaners(env, kMacos, xdg), env),
            coverage(CleanerRegistry::makeCleaners(env, kMacos, XdgDirs{}), env));
}

TEST(CleanerRegistryLinux, DefaultsReadThisProcessAndThisPlatform) {
  const Environment env = linuxEnvironment();
  // The four variables cover a usable value, an unset one, an empty one and one outside home. Only
  // the first may move rows; the other three have to leave the defaults in place.
  test::ScopedEnv cache("XDG_CACHE_HOME", "/home/dev/xdg");
  test::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  test::ScopedEnv data("XDG_DATA_HOME", "");
  test::ScopedEnv state("XDG_STATE_HOME", "/elsewhere");
  // Without an XdgDirs argument the registry reads the process environment, which the comparison
  // with XdgDirs::fromEnvironment() below confirms for the whole list.
  const auto fromProcess = coverage(CleanerRegistry::makeCleaners(env, kLinux), env);
  EXPECT_EQ(fromProcess.at("pip-cache"), Covers{"xdg/pip"});
  EXPECT_EQ(fromProcess.at("trash"), Covers{".local/share/Trash"});
  EXPECT_EQ(fromProcess, coverage(CleanerRegistry::makeCleaners(env, kLinux, XdgDirs::fromEnvironment()), env));
  EXPECT_EQ(coverage(CleanerRegistry::makeCleaners(env), env),
            coverage(CleanerRegistry::makeCleaners(env, currentPlatform()), env));
  // XDG_CACHE_HOME is still set to a folder inside home at this point, so equality shows that the
  // macOS list ignores the process environment too.
  EXPECT_EQ(coverage(CleanerRegistry::makeCleaners(env, kMacos), env),
            coverage(CleanerRegistry::makeCleaners(env, kMacos, XdgDirs{}), env));
}

// A Linux developer's home folder, scanned with the Linux table: rows that
// meet on one folder, or nest inside another row's folder, are reported once.
TEST(CleanerRegistryLinux, ScanOfALinuxHomeReportsEachFolderOnce) {
  test::TempTree tree;
  const auto home = tree.dir("home");
  Environment env = linuxEnvironment(home);
  // An empty temporary folder and no Flutter cache keep the contents of the real machine out of
  // the list of folders found.
  env.tmpDir = tree.dir("tmp");
  env.flutterBinCache.reset();
  // The tree is chosen for its overlaps. Fleet lies inside the JetBrains folder that another row
  // scans, and the yarn folder belongs to two rows. Files no row should claim are planted next to
  // ones that are claimed, such as Chrome beside Android Studio and the editor's settings beside
  // its cache.
  for (const auto* rel : {
           "home/.cache/yarn/v6/npm-left-pad/index.js",
           "home/.cache/JetBrains/IntelliJIdea2024.1/caches/content.dat",
           "home/.cache/JetBrains/Fleet/cache/index",
           "home/.cache/JetBrains/Fleet/log/fleet.log",
           "home/.cache/Google/AndroidStudio2024.1/caches/x",
           "home/.cache/Google/Chrome/Default/cache",  // not Android Studio's
           "home/.cache/pip/http-v2/a",
           "home/.cache/ccache/0/1",
           "home/.cache/zed/downloads/x",
           "home/.local/share/zed/logs/Zed.log",
           "home/.config/Code/Cache/data_0",
           "home/.config/Code/logs/main.log",
           "home/.config/Code/User/settings.json",  // the user's settings: no row
           "home/.local/share/Trash/files/old.txt",
           "home/Android/Sdk/ndk/26.1.10909125/source.properties",
           "home/.gradle/caches/modules-2/x",
           "home/.cache/unity3d/bee/x",
           "home/.config/unity3d/cache/packages/x",
       }) {
    tree.file(rel, 10000);
  }
  const auto targets = Scanner(CleanerRegistry::makeCleaners(env, kLinux, XdgDirs{})).scan();
  std::vector<std::string> found;
  for (const auto& target : targets) {
    if (target.kind().isCommand()) continue;  // tools installed on this machine
    std::string line = target.id() + ":";
    // Each path is written relative to home and added after a space, so a target with two folders
    // gives one line, such as "zed-caches: .cache/zed .local/share/zed/logs".
    for (const auto& p : target.kind().paths()) line += " " + p.lexically_relative(home).generic_string();
    found.push_back(line);
  }
  // Sorting makes the comparison independent of the order in which the scan returns its targets.
  std::sort(found.begin(), found.end());
  // The shared yarn folder appears under yarn-cache-lib alone, the row listed before
  // yarn-cache-xdg. Fleet appears under its own row and not as a version of jetbrains-caches, so
  // its bytes are counted once.
  const std::vector<std::string> expected{
      "android-ndk/26.1.10909125: Android/Sdk/ndk/26.1.10909125",
      "androidstudio-caches/AndroidStudio2024.1: .cache/Google/AndroidStudio2024.1",
      "ccache: .cache/ccache",
      "fleet-caches: .cache/JetBrains/Fleet",
      "gradle-caches: .gradle/caches",
      "jetbrains-caches/IntelliJIdea2024.1: .cache/JetBrains/IntelliJIdea2024.1",
      "pip-cache: .cache/pip",
      "trash: .local/share/Trash",
      "unity-bee: .cache/unity3d/bee",
      "unity-upm: .config/unity3d/cache/packages",
      "vscode-caches: .config/Code/Cache",
      "vscode-extra: .config/Code/logs",
      "yarn-cache-lib: .cache/yarn",
      "zed-caches: .cache/zed .local/share/zed/logs",
  };
  EXPECT_EQ(found, expected);
}

// rm is installed everywhere: on Linux the Metro row waits for something it
// would remove, of the user's own where the temporary folder is shared.
TEST(CleanerRegistryLinux, TheMetroCommandIsOfferedOnlyWhenSomethingWouldGo) {
  test::TempTree tree;
  Environment env = linuxEnvironment(tree.dir("home"));
  env.tmpDir = tree.dir("tmp");
  env.flutterBinCache.reset();
  // The lambda captures env by reference and builds new cleaners on each call, so it sees the
  // temporary folder as the current case left it. It returns false as well when no row has the id,
  // which the macOS expectations would reveal.
  const auto offered = [&](RegistryPlatform platform) {
    for (const auto& cleaner : CleanerRegistry::makeCleaners(env, platform, XdgDirs{})) {
      if (cleaner->id() == "metro-cache") return !cleaner->scan().empty();
    }
    return false;
  };
  struct Case {
    const char* what;
    std::vector<std::string> entries;  // in the temporary folder; "!" marks another user's
    // 01777 is world-writable with the sticky bit, the usual mode of /tmp, and stands for a folder
    // shared between users. 0755 stands for a private one.
    mode_t mode;
    bool linux;
    bool macos;
  };
  // On macOS the command is offered whatever the folder holds, so that column is true throughout.
  // The unrelated entries are near misses: "haste-map" lacks the hyphen that haste-map-* requires,
  // and "metro-unrelated" shares only its first word with the real names.
  const Case cases[] = {
      {"nothing there", {}, 0755, false, true},
      {"unrelated entries", {"metro-unrelated", "haste-map"}, 0755, false, true},
      {"the Metro cache", {"metro-cache"}, 0755, true, true},
      {"a haste map", {"haste-map-abc"}, 0755, true, true},
      {"a bundler cache in a shared folder", {"metro-bundler-cache-1"}, 01777, true, true},
      {"only another user's, in a shared folder", {"!react-native-packager-cache-1"}, 01777, false, true},
  };
  const passwd* other = ::getpwnam("daemon");
  for (const auto& c : cases) {
    // The folder is rebuilt for each case so that entries do not carry over. Its mode is then set
    // explicitly, because the mode of a newly created directory depends on the umask.
    fs::remove_all(env.tmpDir);
    tree.dir("tmp");
    ::chmod(env.tmpDir.c_str(), c.mode);
    bool skipped = false;
    for (const auto& entry : c.entries) {
      const bool theirs = entry.starts_with('!');
      const fs::path at = tree.dir(fs::path("tmp") / entry.substr(theirs ? 1 : 0));
      // Giving a folder to another user takes root and an existing account. Without both, the
      // entry would belong to the user running the test and the expected result would not hold, so
      // the case is passed over.
      if (theirs && (other == nullptr || ::geteuid() != 0)) skipped = true;
      // A group of -1 tells chown to leave the group unchanged, so only the owner differs.
      if (theirs && !skipped) ::chown(at.c_str(), other->pw_uid, static_cast<gid_t>(-1));
    }
    if (skipped) continue;
    EXPECT_EQ(offered(kLinux), c.linux) << c.what;
    EXPECT_EQ(offered(kMacos), c.macos) << c.what;
  }
}

// The build cache a real `go build` fills is the go-build row's target,
// sized exactly.
TEST(CleanerRegistryLinux, TheCacheOfARealGoBuildIsFoundAndSizedExactly) {
  VORN_REQUIRE_PROGRAM("go");
  test::TempTree tree;
  const auto home = tree.dir("home");
  // The module has no requirements, so the build has no dependencies to download, and
  // GOTOOLCHAIN=local below stops go from fetching another toolchain.
  tree.write("hello/go.mod", "module hello\n\ngo 1.19\n");
  tree.write("hello/main.go", "package main\n\nfunc main() {}\n");
  const fs::path cache = home / ".cache/go-build";
  // The arguments after the script become $0, $1 and $2: the project, the home and the cache
  // folder. Passing them this way, quoted in the script, keeps paths with spaces intact. HOME,
  // GOPATH and GOCACHE all point into the temporary tree, so the build does not fill the
  // developer's own cache.
  ASSERT_TRUE(test::toolSucceeds("sh", {"-c",
                                        "cd \"$0\" && HOME=\"$1\" GOPATH=\"$1/go\" GOCACHE=\"$2\" GOFLAGS=-mod=mod "
                                        "GOTOOLCHAIN=local go build ./...",
                                        (tree / "hello").string(), home.string(), cache.string()}));
  Environment env = linuxEnvironment(home);
  env.flutterBinCache.reset();
  std::vector<CleanTarget> found;
  // The whole list is built but just this one row is scanned, so tools and folders covered by
  // other rows play no part.
  for (const auto& cleaner : CleanerRegistry::makeCleaners(env, kLinux, XdgDirs{})) {
    if (cleaner->id() == "go-build") found = cleaner->scan();
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind().paths(), std::vector<fs::path>{cache});
  // The size is compared with a separate count of the allocated bytes made by the test helper. The
  // check for more than zero rules out agreement over an empty cache.
  EXPECT_EQ(found[0].sizeBytes(), test::allocatedBytesBelow(cache));
  EXPECT_GT(found[0].sizeBytes(), 0);
}

}  // namespace
}  // namespace vorn
