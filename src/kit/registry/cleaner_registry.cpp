#include "registry/cleaner_registry.hpp"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cleaners/command_cleaner.hpp"
#include "cleaners/old_copies_cleaner.hpp"
#include "cleaners/other_caches_cleaner.hpp"
#include "cleaners/path_cleaner.hpp"
#include "cleaners/per_project_cleaner.hpp"
#include "cleaners/versioned_dir_cleaner.hpp"
#include "model/normal_form.hpp"
#include "util/l10n.hpp"

namespace vorn::CleanerRegistry {
namespace {

enum class Kind {
  path,
  command,
  versioned,
  oldCopies,  // every copy but the newest, below up to four parents
};

// Which tables a row belongs to.
enum class Tables { both, linuxOnly };

// Where a row's folders are taken from.
enum class Base {
  home,             // the paths (or the parent) are relative to env.home
  tmpDir,           // the parent is env.tmpDir itself
  flutterBinCache,  // the one path is env.flutterBinCache; the row exists only when it is set
};

// Up to four paths, or one command line, or one parent folder; or up to four
// name prefixes. Unused slots stay empty.
using Texts = std::array<std::string_view, 4>;

// One catalogue row. `macos` holds what the row covers on macOS: relative
// paths, the command line, or the parent folder of a versioned row. `linux`
// holds the same for Linux, and is left empty where the macOS texts serve
// there too: the tool keeps the same folder on both, or the row has no Linux
// counterpart and its macOS folders simply do not exist there. A command row
// whose tool is a general utility (rm) names in `prefixes` the shell patterns
// of what it removes in its base folder: on Linux it is offered only while
// something of that is there.
struct Row {
  std::string_view id;
  Kind kind;
  Family family;
  Level level;
  RegenCost regenCost;
  Texts macos;
  Texts linux = {};
  Texts prefixes = {};
  Base base = Base::home;
  Tables tables = Tables::both;
  OldCopiesCleaner::Newest newest = OldCopiesCleaner::Newest::modified;  // old-copies rows
};

using enum Kind;
using enum Family;
using enum Level;
using enum RegenCost;

// The catalogue, in list order. The per-project cleaner (its levels and costs
// are per artefact) comes after the original rows, before the added ones.
constexpr auto kRows = std::to_array<Row>({
    {"derived-data", path, xcodeCore, safe, rebuild, {"Library/Developer/Xcode/DerivedData"}},
    {"xcode-app-cache", path, xcodeCore, safe, rebuild, {"Library/Caches/com.apple.dt.Xcode"}},
    {"xcode-products", path, xcodeCore, safe, rebuild, {"Library/Developer/Xcode/Products"}},
    {"xcode-doc-cache", path, xcodeCore, moderate, redownload, {"Library/Developer/Xcode/DocumentationCache"}},
    {"xcode-downloads", path, xcodeCore, moderate, redownload, {"Library/Developer/Xcode/Downloads"}},
    {"xcode-device-logs", path, xcodeCore, safe, rebuild, {"Library/Developer/Xcode/DeviceLogs"}},
    {"ios-device-support", path, simulators, moderate, redownload, {"Library/Developer/Xcode/iOS DeviceSupport"}},
    {"watchos-device-support",
     path,
     simulators,
     moderate,
     redownload,
     {"Library/Developer/Xcode/watchOS DeviceSupport"}},
    {"tvos-device-support", path, simulators, moderate, redownload, {"Library/Developer/Xcode/tvOS DeviceSupport"}},
    {"coresimulator-caches", path, simulators, safe, rebuild, {"Library/Developer/CoreSimulator/Caches"}},
    {"coresimulator-logs", path, simulators, safe, rebuild, {"Library/Logs/CoreSimulator"}},
    {"simctl-unavailable", command, simulators, safe, redownload, {"xcrun simctl delete unavailable"}},
    // CocoaPods keeps its cache in Library/Caches/CocoaPods on every system.
    {"cocoapods-cache", path, cocoapods, safe, redownload, {"Library/Caches/CocoaPods"}},
    {"cocoapods-repos", path, cocoapods, moderate, redownload, {".cocoapods/repos"}},
    {"pub-cache", path, flutterDart, moderate, redownload, {".pub-cache"}},
    {"dart-analysis-cache", path, flutterDart, safe, reindex, {".dartServer"}},
    {"flutter-sdk-cache", path, flutterDart, aggressive, redownload, {}, {}, {}, Base::flutterBinCache},
    {"gradle-caches", path, androidGradle, moderate, redownload, {".gradle/caches"}},
    {"gradle-wrapper", path, androidGradle, moderate, redownload, {".gradle/wrapper/dists"}},
    {"gradle-daemon", path, androidGradle, safe, rebuild, {".gradle/daemon"}},
    {"android-cache", path, androidGradle, safe, rebuild, {".android/cache"}},
    {"android-build-cache", path, androidGradle, safe, rebuild, {".android/build-cache"}},
    {"maven-repo", path, androidGradle, moderate, redownload, {".m2/repository"}},
    {"konan", path, androidGradle, aggressive, redownload, {".konan"}},
    // Android Studio installs the SDK in ~/Android/Sdk on Linux.
    {"android-ndk", versioned, androidGradle, aggressive, redownload, {"Library/Android/sdk/ndk"}, {"Android/Sdk/ndk"}},
    {"android-system-images",
     versioned,
     androidGradle,
     aggressive,
     redownload,
     {"Library/Android/sdk/system-images"},
     {"Android/Sdk/system-images"}},
    {"npm-cache", path, jsPackages, safe, redownload, {".npm/_cacache"}},
    // Yarn's platform cache folder is ~/.cache/yarn on Linux, so there the two
    // Yarn rows name one folder and the scanner keeps it once.
    {"yarn-cache-lib", path, jsPackages, safe, redownload, {"Library/Caches/Yarn"}, {".cache/yarn"}},
    {"yarn-cache-xdg", path, jsPackages, safe, redownload, {".cache/yarn"}},
    {"bun-cache", command, jsPackages, safe, redownload, {"bun pm cache rm"}},
    {"pnpm-store-prune", command, jsPackages, moderate, redownload, {"pnpm store prune"}},
    // Homebrew on Linux: HOMEBREW_CACHE defaults to ~/.cache/Homebrew.
    {"homebrew-cache", path, devMisc, safe, redownload, {"Library/Caches/Homebrew"}, {".cache/Homebrew"}},
    {"brew-cleanup", command, devMisc, safe, redownload, {"brew cleanup -s"}},
    {"pip-cache", path, devMisc, safe, redownload, {"Library/Caches/pip"}, {".cache/pip"}},
    // SwiftPM's shared cache is the system cache folder's org.swift.swiftpm.
    {"swiftpm-cache",
     path,
     devMisc,
     moderate,
     redownload,
     {"Library/Caches/org.swift.swiftpm"},
     {".cache/org.swift.swiftpm"}},
    {"carthage-cache", path, devMisc, moderate, redownload, {"Library/Caches/org.carthage.CarthageKit"}},
    {"go-build", path, devMisc, safe, rebuild, {"Library/Caches/go-build"}, {".cache/go-build"}},
    {"go-mod", path, devMisc, moderate, redownload, {"go/pkg/mod"}},
    {"cargo-registry", path, devMisc, moderate, redownload, {".cargo/registry"}},
    {"cargo-git", path, devMisc, moderate, redownload, {".cargo/git"}},
    {"rubygems", path, devMisc, moderate, redownload, {".gem"}},
    // ccache 4 keeps ~/.ccache when it exists, else the system cache folder's ccache.
    {"ccache", path, devMisc, safe, rebuild, {".ccache", "Library/Caches/ccache"}, {".ccache", ".cache/ccache"}},
    {"uv-cache", path, devMisc, safe, redownload, {".cache/uv"}},
    {"puppeteer-cache", path, devMisc, safe, redownload, {".cache/puppeteer"}},
    {"playwright-cache", path, devMisc, safe, redownload, {"Library/Caches/ms-playwright"}, {".cache/ms-playwright"}},
    {"huggingface-cache", path, devMisc, aggressive, redownload, {".cache/huggingface"}},
    // JetBrains IDEs keep their system folders (caches, indexes, logs) in ~/.cache/JetBrains.
    {"jetbrains-caches", versioned, macosGeneral, safe, rebuild, {"Library/Caches/JetBrains"}, {".cache/JetBrains"}},
    {"androidstudio-caches",
     versioned,
     macosGeneral,
     safe,
     rebuild,
     {"Library/Caches/Google"},
     {".cache/Google"},
     {"AndroidStudio"}},
    // Electron applications keep their data in ~/.config/<name> on Linux.
    {"vscode-caches",
     path,
     macosGeneral,
     safe,
     rebuild,
     {"Library/Application Support/Code/Cache", "Library/Application Support/Code/CachedData",
      "Library/Application Support/Code/Code Cache", "Library/Application Support/Code/GPUCache"},
     {".config/Code/Cache", ".config/Code/CachedData", ".config/Code/Code Cache", ".config/Code/GPUCache"}},
    {"cursor-caches",
     path,
     macosGeneral,
     safe,
     rebuild,
     {"Library/Application Support/Cursor/Cache", "Library/Application Support/Cursor/CachedData",
      "Library/Application Support/Cursor/Code Cache", "Library/Application Support/Cursor/GPUCache"},
     {".config/Cursor/Cache", ".config/Cursor/CachedData", ".config/Cursor/Code Cache", ".config/Cursor/GPUCache"}},
    // Linux has no per-user logs folder of its own (tools log into their own folders).
    {"user-logs", path, macosGeneral, safe, rebuild, {"Library/Logs"}},
    {"crashreporter", path, macosGeneral, safe, rebuild, {"Library/Application Support/CrashReporter"}},
    {"tmpdir-scratch",
     versioned,
     macosGeneral,
     safe,
     rebuild,
     {},
     {},
     {"metro-", "react-native-", "haste-map-", "flutter_tools."},
     Base::tmpDir},
    // The freedesktop.org trash of the home volume: $XDG_DATA_HOME/Trash.
    {"trash", path, macosGeneral, safe, rebuild, {".Trash"}, {".local/share/Trash"}},
    {"docker-prune", command, docker, aggressive, redownload, {"docker system prune -f"}},
    {"docker-builder-prune", command, docker, aggressive, redownload, {"docker builder prune -f"}},
    {"nuget-http-cache", path, dotNet, safe, redownload, {".local/share/NuGet/v3-cache"}},
    {"nuget-plugins-cache", path, dotNet, safe, rebuild, {".local/share/NuGet/plugins-cache"}},
    {"dotnet-toolresolver", path, dotNet, safe, rebuild, {".dotnet/toolResolverCache"}},
    {"xamarin-mtbs", path, dotNet, safe, rebuild, {"Library/Caches/Xamarin/mtbs"}},
    {"xamarin-components", path, dotNet, safe, redownload, {"Library/Caches/Xamarin/Components"}},
    {"xamarin-android-sdk", path, dotNet, moderate, redownload, {".local/share/Xamarin"}},
    {"dotnet-workload-clean", command, dotNet, safe, redownload, {"dotnet workload clean"}},
    // TMPDIR is usually unset on Linux, where Metro then uses /tmp; the macOS
    // line would name folders at the root of the file system instead.
    {"metro-cache",
     command,
     reactNative,
     safe,
     rebuild,
     {R"(rm -rf "$TMPDIR"/metro-cache "$TMPDIR"/metro-bundler-cache-* "$TMPDIR"/react-native-packager-cache-* "$TMPDIR"/haste-map-*)"},
     {R"(rm -rf "${TMPDIR:-/tmp}"/metro-cache "${TMPDIR:-/tmp}"/metro-bundler-cache-* "${TMPDIR:-/tmp}"/react-native-packager-cache-* "${TMPDIR:-/tmp}"/haste-map-*)"},
     {"metro-cache", "metro-bundler-cache-*", "react-native-packager-cache-*", "haste-map-*"},
     Base::tmpDir},
    {"watchman-state", command, reactNative, safe, rebuild, {"watchman watch-del-all; watchman shutdown-server"}},
    // coursier's cache: ~/.cache/coursier on Linux, its JVMs and archives beside v1.
    {"coursier-v1", path, jvm, safe, redownload, {"Library/Caches/Coursier/v1"}, {".cache/coursier/v1"}},
    {"coursier-legacy", path, jvm, safe, redownload, {".coursier/cache"}},
    {"coursier-jvm",
     path,
     jvm,
     aggressive,
     redownload,
     {"Library/Caches/Coursier/jvm", "Library/Caches/Coursier/arc"},
     {".cache/coursier/jvm", ".cache/coursier/arc"}},
    {"ivy2-cache", path, jvm, safe, redownload, {".ivy2/cache"}},
    {"sbt-boot", path, jvm, safe, redownload, {".sbt/boot"}},
    // Scala CLI's project folders follow the XDG layout on Linux, named "scalacli".
    {"scala-cli-cache", path, jvm, moderate, redownload, {"Library/Caches/ScalaCli"}, {".cache/scalacli"}},
    {"ammonite-cache", path, jvm, safe, rebuild, {".ammonite/cache"}},
    // The Kotlin daemon keeps its run files below $XDG_DATA_HOME on Linux.
    {"kotlin-daemon",
     path,
     jvm,
     safe,
     rebuild,
     {"Library/Application Support/kotlin/daemon"},
     {".local/share/kotlin/daemon"}},
    // Poetry's cache-dir is ~/.cache/pypoetry on Linux, its virtualenvs inside.
    {"poetry-cache",
     path,
     python,
     safe,
     redownload,
     {"Library/Caches/pypoetry/cache", "Library/Caches/pypoetry/artifacts"},
     {".cache/pypoetry/cache", ".cache/pypoetry/artifacts"}},
    {"poetry-venvs",
     path,
     python,
     moderate,
     redownload,
     {"Library/Caches/pypoetry/virtualenvs"},
     {".cache/pypoetry/virtualenvs"}},
    {"conda-clean", command, python, safe, redownload, {"conda clean --all --yes"}},
    {"stack-snapshots", path, otherLangs, moderate, rebuild, {".stack/snapshots"}},
    {"stack-programs", path, otherLangs, moderate, redownload, {".stack/programs"}},
    {"cabal-packages", path, otherLangs, safe, redownload, {".cache/cabal/packages", ".cabal/packages"}},
    {"cabal-store", path, otherLangs, moderate, rebuild, {".local/state/cabal/store", ".cabal/store"}},
    {"hex-packages", path, otherLangs, safe, redownload, {".hex/packages"}},
    {"rebar3-cache", path, otherLangs, safe, redownload, {".cache/rebar3"}},
    {"zig-cache-global", path, otherLangs, safe, rebuild, {".cache/zig"}},
    {"nim-cache", path, otherLangs, safe, rebuild, {".cache/nim"}},
    // Composer's cache-dir: $XDG_CACHE_HOME/composer on XDG systems, else
    // ~/.composer/cache.
    {"composer-cache",
     path,
     otherLangs,
     safe,
     redownload,
     {"Library/Caches/composer"},
     {".cache/composer", ".composer/cache"}},
    // DENO_DIR defaults to the system cache folder's deno.
    {"deno-cache", path, jsPackages, safe, redownload, {"Library/Caches/deno"}, {".cache/deno"}},
    {"cypress-cache", path, jsPackages, safe, redownload, {"Library/Caches/Cypress"}, {".cache/Cypress"}},
    {"electron-cache", path, jsPackages, safe, redownload, {"Library/Caches/electron"}, {".cache/electron"}},
    {"electron-builder-cache",
     path,
     jsPackages,
     safe,
     redownload,
     {"Library/Caches/electron-builder", ".cache/electron-builder"},
     {".cache/electron-builder"}},
    {"node-gyp-cache",
     path,
     jsPackages,
     safe,
     redownload,
     {"Library/Caches/node-gyp", ".node-gyp"},
     {".cache/node-gyp", ".node-gyp"}},
    {"corepack-cache", path, jsPackages, safe, redownload, {".cache/node/corepack"}},
    {"node-sass-cache", path, jsPackages, safe, redownload, {".npm/node-sass"}},
    // The macOS updater's cache (Library/Caches/com.microsoft.VSCode) has no
    // Linux counterpart: packages update VS Code there.
    {"vscode-extra",
     path,
     macosGeneral,
     safe,
     rebuild,
     {"Library/Application Support/Code/Service Worker/CacheStorage",
      "Library/Application Support/Code/CachedExtensionVSIXs", "Library/Application Support/Code/logs",
      "Library/Caches/com.microsoft.VSCode"},
     {".config/Code/Service Worker/CacheStorage", ".config/Code/CachedExtensionVSIXs", ".config/Code/logs"}},
    {"cursor-extra",
     path,
     macosGeneral,
     safe,
     rebuild,
     {"Library/Application Support/Cursor/Service Worker/CacheStorage", "Library/Application Support/Cursor/logs"},
     {".config/Cursor/Service Worker/CacheStorage", ".config/Cursor/logs"}},
    // Zed on Linux: its cache in $XDG_CACHE_HOME/zed, its logs in $XDG_DATA_HOME/zed/logs.
    {"zed-caches",
     path,
     macosGeneral,
     safe,
     rebuild,
     {"Library/Caches/dev.zed.Zed", "Library/Caches/Zed", "Library/Logs/Zed"},
     {".cache/zed", ".local/share/zed/logs"}},
    // Fleet on Linux keeps caches and logs together in ~/.cache/JetBrains/Fleet.
    {"fleet-caches",
     path,
     macosGeneral,
     safe,
     reindex,
     {"Library/Caches/JetBrains/Fleet", "Library/Logs/JetBrains/Fleet"},
     {".cache/JetBrains/Fleet"}},
    {"terraform-plugin-cache", path, devMisc, moderate, redownload, {".terraform.d/plugin-cache"}},
    {"vagrant-tmp", path, devMisc, safe, redownload, {".vagrant.d/tmp"}},
    {"minikube-cache", path, devMisc, moderate, redownload, {".minikube/cache"}},
    // sccache's local cache: ~/.cache/sccache on Linux.
    {"sccache", path, devMisc, safe, rebuild, {"Library/Caches/Mozilla.sccache"}, {".cache/sccache"}},
    // Unity's incremental build cache: BEE_CACHE_DIRECTORY defaults to ~/.cache/unity3d/bee.
    {"unity-bee", path, gameEngines, moderate, rebuild, {"Library/Unity/cache/bee"}, {".cache/unity3d/bee"}},
    // The Unity Package Manager's global cache is ~/.config/unity3d/cache on
    // Linux, with its download (npm) and unpacked (packages) caches.
    {"unity-upm",
     path,
     gameEngines,
     safe,
     redownload,
     {"Library/Caches/Unity/upm"},
     {".config/unity3d/cache/npm", ".config/unity3d/cache/packages"}},

    // Rows added after the original catalogue; each names where the tool
    // documents its folder.

    // Bazel's outputRoot: ~/.cache/bazel on Linux, ~/Library/Caches/bazel on
    // macOS from Bazel 9 (bazel.build, "Output directory layout").
    {"bazel-cache", path, devMisc, moderate, redownload, {"Library/Caches/bazel"}, {".cache/bazel"}},
    // BAZELISK_HOME defaults to the system cache folder's bazelisk (Bazelisk README).
    {"bazelisk-cache", path, devMisc, safe, redownload, {"Library/Caches/bazelisk"}, {".cache/bazelisk"}},
    // PRE_COMMIT_HOME defaults to ~/.cache/pre-commit everywhere (pre-commit.com,
    // "Managing CI Caches").
    {"pre-commit-cache", path, devMisc, safe, redownload, {".cache/pre-commit"}},
    // Yarn Berry's global cache: globalFolder (~/.yarn/berry) plus cache
    // (yarnpkg.com, configuration: enableGlobalCache, globalFolder).
    {"yarn-berry-cache", path, jsPackages, safe, redownload, {".yarn/berry/cache"}},
    // The TypeScript server's automatic type acquisition cache: the system
    // cache folder's typescript (TypeScript wiki, "Standalone Server (tsserver)").
    {"typescript-cache", path, jsPackages, safe, redownload, {"Library/Caches/typescript"}, {".cache/typescript"}},
    // TORCH_HOME defaults to ~/.cache/torch (PyTorch docs: torch.hub, "Where are
    // my downloaded models saved?").
    {"torch-cache", path, devMisc, aggressive, redownload, {".cache/torch"}},
    // The freedesktop.org thumbnail cache, $XDG_CACHE_HOME/thumbnails
    // (Thumbnail Managing Standard, "Thumbnail Directory").
    {"thumbnails", path, macosGeneral, safe, rebuild, {}, {".cache/thumbnails"}, {}, Base::home, Tables::linuxOnly},
    // VS Code Remote keeps one server per editor update in ~/.vscode-server:
    // bin/<commit>, and cli/servers/<quality>-<commit> since the CLI-based
    // server (code.visualstudio.com, Remote Development FAQ: "cleaning up the
    // VS Code Server on the remote").
    {"vscode-server", oldCopies, macosGeneral, safe, redownload, {".vscode-server/bin", ".vscode-server/cli/servers"}},
    // Cursor's remote server is VS Code's, in ~/.cursor-server (Cursor docs:
    // Remote SSH).
    {"cursor-server", oldCopies, macosGeneral, safe, redownload, {".cursor-server/bin", ".cursor-server/cli/servers"}},
    // Toolchains the go command downloads live in the module cache as
    // golang.org/toolchain@<version> (go.dev/doc/toolchain, "Downloading toolchains").
    {"go-toolchains",
     oldCopies,
     devMisc,
     moderate,
     redownload,
     {"go/pkg/mod/golang.org"},
     {},
     {"toolchain@"},
     Base::home,
     Tables::both,
     OldCopiesCleaner::Newest::version},
    // docs.podman.io, podman-system-prune(1): unused pods, containers, images
    // and build cache.
    {"podman-prune", command, docker, aggressive, redownload, {"podman system prune -f"}},
    // docs.flatpak.org, flatpak-uninstall(1): --unused removes runtimes and
    // extensions no installed application needs.
    {"flatpak-unused",
     command,
     macosGeneral,
     moderate,
     redownload,
     {},
     {"flatpak uninstall --user --unused -y"},
     {},
     Base::home,
     Tables::linuxOnly},
    // Nix manual, nix-collect-garbage: without -d only store paths nothing
    // refers to go; old generations (rollbacks) stay.
    {"nix-collect-garbage", command, devMisc, moderate, redownload, {"nix-collect-garbage"}},
});

// The original catalogue's rows come first, in their order; the per-project
// cleaner follows them.
constexpr std::size_t kOriginalRows = 102;
static_assert(kRows.size() == kOriginalRows + 13);

// Folders that hold the user's own work (archives, device images, settings),
// never caches, whatever a row or an exclusion list says.
constexpr auto kProtected = std::to_array<std::string_view>({
    "Library/Developer/Xcode/Archives",
    "Library/Developer/Xcode/UserData",
    "Library/Developer/CoreSimulator/Devices",
    ".android/avd",
    ".flutter",
    ".swiftpm",
});

// Where the folders of one platform's table lie below the home folder. On
// Linux the tool folders below ".cache", ".config", ".local/share" and
// ".local/state" move with the matching XDG variable, by the environment's one
// rule (only to a folder strictly inside home: the safety guard admits
// nothing else, so a folder outside would be offered and then refused).
class Locations {
 public:
  Locations(const Environment& env, RegistryPlatform platform, const XdgDirs& xdg) : platform_(platform) {
    if (platform != RegistryPlatform::linux) return;
    const auto moved = [&](std::string_view from, XdgFolder folder) {
      return Move{from, Environment::xdgRelative(folder, env.home, xdg).generic_string()};
    };
    moves_ = {moved(".cache", XdgFolder::cache), moved(".config", XdgFolder::config),
              moved(".local/share", XdgFolder::data), moved(".local/state", XdgFolder::state)};
  }

  RegistryPlatform platform() const { return platform_; }

  // The row's texts on this platform.
  const Texts& texts(const Row& row) const {
    return platform_ == RegistryPlatform::linux && !row.linux[0].empty() ? row.linux : row.macos;
  }

  // One relative path of the table as it lies below home on this platform.
  std::string relative(std::string_view rel) const {
    for (const auto& move : moves_) {
      if (rel == move.from) return move.to;
      if (rel.starts_with(move.from) && rel.size() > move.from.size() && rel[move.from.size()] == '/') {
        return move.to + std::string(rel.substr(move.from.size()));
      }
    }
    return std::string(rel);
  }

  std::vector<std::string> relativePaths(const Row& row) const {
    std::vector<std::string> result;
    for (const auto t : texts(row)) {
      if (!t.empty()) result.push_back(relative(t));
    }
    return result;
  }

 private:
  struct Move {
    std::string_view from;
    std::string to;  // relative to home
  };

  RegistryPlatform platform_;
  std::array<Move, 4> moves_{};
};

// Tools found on every system, whose presence is no sign of anything to clean.
bool isGeneralUtility(std::string_view tool) {
  return tool == "rm" || tool == "find" || tool == "sh" || tool == "xargs";
}

std::string_view firstWordOf(std::string_view command) {
  const auto start = command.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return command.substr(start, command.find(' ', start) - start);
}

std::vector<std::string> strings(const Texts& texts) {
  std::vector<std::string> result;
  for (const auto t : texts) {
    if (!t.empty()) result.emplace_back(t);
  }
  return result;
}

std::shared_ptr<const Cleaner> makeCleaner(const Row& row, const Environment& env, const Locations& at) {
  std::string id(row.id);
  std::string name = L10n::t("cleaner." + id);
  const auto reversibility = Reversibility::regenerable;
  switch (row.kind) {
    case Kind::path:
      if (row.base == Base::flutterBinCache) {
        // The SDK lives anywhere on disk: the root plus its path without the
        // leading "/" names the cache folder itself.
        const std::string cache = env.flutterBinCache->native();
        const auto start = cache.find_first_not_of('/');
        return std::make_shared<PathCleaner>(
            std::move(id), std::move(name), row.family, "/",
            std::vector<std::string>{start == std::string::npos ? std::string() : cache.substr(start)}, row.level,
            reversibility, row.regenCost);
      }
      return std::make_shared<PathCleaner>(std::move(id), std::move(name), row.family, env.home, at.relativePaths(row),
                                           row.level, reversibility, row.regenCost);
    case Kind::command: {
      std::string command(at.texts(row)[0]);
      std::optional<CommandCleaner::Removes> removes;
      // rm is on every system, so on Linux its presence says nothing: such a
      // row waits for something it would remove (none named: never offered).
      if (at.platform() == RegistryPlatform::linux && isGeneralUtility(firstWordOf(command))) {
        removes = CommandCleaner::Removes{row.base == Base::tmpDir ? env.tmpDir : env.home, strings(row.prefixes)};
      }
      return std::make_shared<CommandCleaner>(std::move(id), std::move(name), row.family, std::move(command), row.level,
                                              reversibility, row.regenCost, 0, nullptr, std::move(removes));
    }
    case Kind::oldCopies: {
      std::vector<std::filesystem::path> parents;
      for (const auto t : at.texts(row)) {
        if (!t.empty()) parents.push_back(env.home / at.relative(t));
      }
      return std::make_shared<OldCopiesCleaner>(std::move(id), std::move(name), row.family, std::move(parents),
                                                strings(row.prefixes), row.newest, row.level, reversibility,
                                                row.regenCost);
    }
    case Kind::versioned:
      return std::make_shared<VersionedDirCleaner>(
          std::move(id), std::move(name), row.family,
          row.base == Base::tmpDir ? env.tmpDir : env.home / at.relative(at.texts(row)[0]), strings(row.prefixes),
          row.level, reversibility, row.regenCost,
          // A temporary folder shared with other users holds their files and
          // fresh work (a clone made there) beside the scratch folders.
          row.base == Base::tmpDir ? std::optional(VersionedDirCleaner::SharedParentRule{
                                         env.keepRecentDays, std::chrono::system_clock::now()})
                                   : std::nullopt);
  }
  return nullptr;
}

// The folders the catalogue's cleaners name (fixed folders, the parents of
// versioned and old-copies rows), the protected folders and the user's
// exclusions: the cache folder's sub-folders that meet one of them are no
// unknown cache. A parent folder that holds the cache folder itself (the
// temporary folder, when the home folder lies in it) offers only some of its
// sub-folders and claims none of the cache folder's.
std::vector<std::filesystem::path> knownFolders(const CleanerList& cleaners, const Environment& env,
                                                const std::filesystem::path& cacheFolder) {
  const std::string cache = cacheFolder.lexically_normal().native();
  const auto addParent = [&](std::vector<std::filesystem::path>& known, const std::filesystem::path& parent) {
    const std::string p = parent.lexically_normal().native();
    const bool holdsCache =
        cache == p || (cache.size() > p.size() && cache.starts_with(p) && (p.ends_with('/') || cache[p.size()] == '/'));
    if (!holdsCache) known.push_back(parent);
  };
  std::vector<std::filesystem::path> known;
  for (const auto& c : cleaners) {
    if (const auto* p = dynamic_cast<const PathCleaner*>(c.get())) {
      for (auto& path : p->paths()) known.push_back(std::move(path));
    } else if (const auto* v = dynamic_cast<const VersionedDirCleaner*>(c.get())) {
      addParent(known, v->parent());
    } else if (const auto* o = dynamic_cast<const OldCopiesCleaner*>(c.get())) {
      for (const auto& parent : o->parents()) addParent(known, parent);
    }
  }
  for (const auto rel : kProtected) known.push_back(env.home / rel);
  for (auto& e : env.resolvedExtraExclusions()) known.push_back(std::move(e));
  return known;
}

}  // namespace

CleanerList makeCleaners(const Environment& env, RegistryPlatform platform) {
  return makeCleaners(env, platform, platform == RegistryPlatform::linux ? XdgDirs::fromEnvironment() : XdgDirs{});
}

CleanerList makeCleaners(const Environment& env, RegistryPlatform platform, const XdgDirs& xdg) {
  const Locations at(env, platform, xdg);
  CleanerList cleaners;
  cleaners.reserve(kRows.size() + 1);
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    // The per-project cleaner closes the original catalogue; the rows added
    // since follow it, so every original row keeps its place.
    if (i == kOriginalRows) {
      const PerProjectCleaner perProject(env.resolvedProjectRoots(), PerProjectCleaner::catalogueSpecs(),
                                         env.keepRecentDays, std::chrono::system_clock::now());
      cleaners.push_back(std::make_shared<PerProjectCleaner>(
          perProject.withExclusions(env.resolvedExtraExclusions()).withHome(env.home)));
    }
    const Row& row = kRows[i];
    if (row.base == Base::flutterBinCache && !env.flutterBinCache) continue;
    if (row.tables == Tables::linuxOnly && platform != RegistryPlatform::linux) continue;
    cleaners.push_back(makeCleaner(row, env, at));
  }
  if (platform == RegistryPlatform::linux) {
    // Everything else in the cache folder, once every row has named its folders.
    const auto cache = env.home / at.relative(".cache");
    cleaners.push_back(std::make_shared<OtherCachesCleaner>(cache, knownFolders(cleaners, env, cache),
                                                            env.resolvedProjectRoots(), env.keepRecentDays,
                                                            std::chrono::system_clock::now()));
  }
  return cleaners;
}

std::vector<std::filesystem::path> protectedPaths(const Environment& env) {
  std::vector<std::filesystem::path> paths;
  paths.reserve(kProtected.size());
  for (const auto rel : kProtected) paths.push_back(env.home / rel);
  return paths;
}

}  // namespace vorn::CleanerRegistry
