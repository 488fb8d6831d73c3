#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/family.hpp"

namespace vorn {

// The XDG base folders, which move what programs keep in ~/.cache, ~/.config,
// ~/.local/share and ~/.local/state.
enum class XdgFolder { cache, config, data, state };

// The XDG base-folder variables, as the environment holds them: absent when
// unset or empty. Whether one is used is Environment::xdgFolder's rule.
struct XdgDirs {
  std::optional<std::string> cacheHome;   // XDG_CACHE_HOME
  std::optional<std::string> configHome;  // XDG_CONFIG_HOME
  std::optional<std::string> dataHome;    // XDG_DATA_HOME
  std::optional<std::string> stateHome;   // XDG_STATE_HOME

  // The variables of this process, read on every call.
  static XdgDirs fromEnvironment();
  // The variable of one folder.
  const std::optional<std::string>& of(XdgFolder folder) const;
};

// The resolved setting for scanning and cleaning. A plain value: any
// environment can be built by hand with folders of one's choosing.
struct Environment {
  std::filesystem::path home;
  std::filesystem::path tmpDir;
  std::vector<std::string> projectRoots;  // as written in the configuration
  std::int64_t keepRecentDays = 3;
  std::optional<std::filesystem::path> flutterBinCache;  // the Flutter SDK's bin/cache
  std::vector<std::string> extraExclusions;              // as written in the configuration
  std::optional<std::set<Family>> enabledFamilies;       // absent: every family
  // Where this program keeps its state (live(): xdgFolder(XdgFolder::state));
  // absent or relative: <home>/.local/state (stateFolder() tells).
  std::optional<std::filesystem::path> stateHome;
  // Why the configuration file, which exists, is not in force (it does not
  // decode, or is no regular file), in one line; empty when it is in force or
  // missing. The defaults then apply without the user's exclusions, so no
  // door removes anything while it is set.
  std::string configProblem;

  // The running user's environment: home from $HOME (the password database
  // when unset), the temporary folder from $TMPDIR or /tmp, the rest from the
  // configuration file and the Flutter SDK found on PATH; resolved().
  static Environment live();

  // This environment with home, the temporary folder and the Flutter cache
  // as the file system resolves them now (links and dot segments, as far as
  // they exist; relative paths stay as written). Every path a run builds
  // starts from these forms, so a home reached through a link (/home linked
  // to /var/home, /tmp to /private/tmp) is ordinary and only links below it
  // meet the link checks. The services resolve the environment they are given.
  Environment resolved() const;

  // The state folder in force: stateHome when it is an absolute path,
  // otherwise the default of xdgFolder(XdgFolder::state) below home.
  std::filesystem::path stateFolder() const;

  // Whether a home folder can bear a clean run: an absolute path that is not
  // the file-system root (a home of "/" would make the whole system a root).
  static bool isUsableHome(const std::filesystem::path& home);

  // The project roots as resolved folders; unexpandable entries, the home
  // folder itself and the file-system root are dropped. Computed on every call.
  std::vector<std::filesystem::path> resolvedProjectRoots() const;
  // The exclusions as resolved paths; unexpandable entries dropped (home is kept).
  std::vector<std::filesystem::path> resolvedExtraExclusions() const;

  // One path as the user writes it: trimmed; "~" and "~/..." relative to home
  // (any run of slashes after the tilde is one separator, so it never leaves
  // home: "~//x" is home/x); "/..." as it is; anything else relative to home;
  // "~user" and blank text give nothing. No other expansion.
  static std::optional<std::filesystem::path> expand(std::string_view raw, const std::filesystem::path& home);

  // The `bin/cache` folder of the Flutter SDK whose `flutter` is first on PATH.
  static std::optional<std::filesystem::path> resolveFlutterCache();

  // The current user's home and temporary folders, as live() finds them.
  static std::filesystem::path currentHome();
  static std::filesystem::path currentTmpDir();

  // The one rule for every XDG folder: the variable's folder when it is an
  // absolute path strictly inside home (compared as the file system resolves
  // both, so XDG_CACHE_HOME=/home/u/.cache is inside a home reached as
  // /var/home/u), otherwise the default below home (.cache, .config,
  // .local/share, .local/state). A folder outside home is ignored: nothing
  // this program writes or cleans belongs there.
  static std::filesystem::path xdgFolder(XdgFolder folder, const std::filesystem::path& home, const XdgDirs& xdg);
  // The same folder relative to home ("xdg/cache", or the default ".cache").
  static std::filesystem::path xdgRelative(XdgFolder folder, const std::filesystem::path& home, const XdgDirs& xdg);
  // xdgFolder() of the running user: currentHome() and this process's variables.
  static std::filesystem::path currentXdgFolder(XdgFolder folder);
  // The running user's runtime folder (sockets, locks), $XDG_RUNTIME_DIR when
  // it is an absolute path; nothing otherwise. It lies outside home by
  // design, so the rule of the other folders does not apply.
  static std::optional<std::filesystem::path> currentRuntimeFolder();
};

// The path with "." removed and ".." folded, without a trailing "/";
// links are left as they are.
std::filesystem::path standardized(const std::filesystem::path& path);

}  // namespace vorn
