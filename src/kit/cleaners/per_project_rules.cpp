/*
 * Decides, from folder names, directory listings and modification times, which folders count as
 * regenerable build or dependency artefacts, and keeps the table of known kinds. The tests work on
 * a listing read once with listFolder, so checks on siblings need no further disk access; holdsAll
 * and an entry of unknown type do go back to the file system. One pattern syntax, read by
 * satisfies, serves both the walk's marker tests and the project detection in PerProjectCleaner.
 * That detection draws its markers from the same table, so a new kind with a sibling marker also
 * widens what counts as a project.
 */
#include "cleaners/per_project_rules.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "platform/folder_entries.hpp"
#include "platform/system_calls.hpp"
#include "platform/unique_fd.hpp"
#include "util/text.hpp"

namespace vorn::per_project {

Listing listFolder(int fd) {
  Listing listing;
  // Entries are stored as they arrive, so a listing that fails part-way keeps those already read,
  // with complete left false; a name absent from such a listing is not proof that it is absent on
  // disk.
  listing.complete = forEachEntry(fd, [&](const char* name, unsigned char type) {
    listing.entries.push_back({std::string(name), type});
  });
  return listing;
}

// st holds a result only when haveStat comes back true; when the listing already gave the type, st
// is left untouched. After a stat, whatever is neither a folder nor a link is reported as DT_REG,
// sockets and devices included, so the result is good for telling folders and links apart and no
// finer.
unsigned char entryType(int dirFd, const Entry& entry, struct stat& st, bool& haveStat) {
  haveStat = false;
  if (entry.type != DT_UNKNOWN) return entry.type;
  if (sys::fstatat(dirFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  haveStat = true;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  if (S_ISLNK(st.st_mode)) return DT_LNK;
  return DT_REG;
}

// The type is ignored, so a ".git" that is a plain file, as in a linked git work tree, is found
// just like a folder.
bool hasEntry(const Listing& listing, std::string_view name) {
  return std::any_of(listing.entries.begin(), listing.entries.end(), [&](const Entry& e) { return e.name == name; });
}

// Compares whole seconds first and looks at nanoseconds only on a tie. With 1 day kept, keepS is
// 86400; for now at 200000 s and 500 ns and mtime at 113600 s, ageS is also 86400, and the answer
// is recent only if mtime's nanoseconds exceed 500, as the true age is then just under a day. With
// 0 days, only an mtime later than now is recent.
bool isRecent(const timespec& mtime, std::chrono::system_clock::time_point now, std::int64_t keepRecentDays) {
  using namespace std::chrono;
  const auto sinceEpoch = now.time_since_epoch();
  // floor rounds down before 1970 too, where a plain cast would round towards zero; the remainder
  // thus stays between 0 and 999999999 and can be compared with tv_nsec.
  const auto nowSeconds = floor<seconds>(sinceEpoch);
  const std::int64_t nowS = nowSeconds.count();
  const std::int64_t nowNs = duration_cast<nanoseconds>(sinceEpoch - nowSeconds).count();
  std::int64_t keepS = 0;
  if (__builtin_mul_overflow(keepRecentDays, std::int64_t{86400}, &keepS)) {
    // A day count too large for seconds is clamped to the end of the range on its own side, so a
    // huge period keeps acting as a huge one instead of wrapping round.
    keepS = keepRecentDays > 0 ? INT64_MAX : INT64_MIN;
  }
  std::int64_t ageS = 0;
  // On overflow the two times are too far apart for a 64-bit difference, so the sign alone
  // decides: an mtime in the far future is younger than any period, one in the far past older.
  if (__builtin_sub_overflow(nowS, static_cast<std::int64_t>(mtime.tv_sec), &ageS)) return mtime.tv_sec > nowS;
  // The age is ageS plus less than one second either way.
  if (ageS != keepS) return ageS < keepS;
  return nowNs < mtime.tv_nsec;
}

// For "*.sln" the suffix compared is ".sln", dot included, so "App.sln" matches and "Appsln" does
// not. Other alternatives must equal the whole name, case included, and a pattern without
// alternatives matches nothing.
bool satisfies(std::string_view pattern, std::string_view name) {
  for (const auto alternative : splitDroppingEmpty(pattern, '|')) {
    const bool suffix = alternative.starts_with("*.");
    if (suffix ? name.ends_with(alternative.substr(1)) : name == alternative) return true;
  }
  return false;
}

// Listings come in no fixed order, so taking the smallest name makes the result repeatable. A
// pattern that no sibling meets adds nothing, and a sibling that is first for two patterns appears
// twice.
std::vector<std::string> markersAmong(const std::vector<std::string>& patterns, const std::vector<Entry>& siblings) {
  std::vector<std::string> seen;
  for (const auto& pattern : patterns) {
    const Entry* first = nullptr;
    for (const auto& s : siblings) {
      // The name comparison comes first so that the pattern is split only for siblings that could
      // still replace the current choice.
      if ((first == nullptr || s.name < first->name) && satisfies(pattern, s.name)) first = &s;
    }
    if (first != nullptr) seen.push_back(first->name);
  }
  return seen;
}

// Patterns are joined by "and", the alternatives inside one by "or". An empty pattern list is
// satisfied by any folder.
bool hasRequiredSiblings(const std::vector<std::string>& patterns, const std::vector<Entry>& siblings) {
  return std::all_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
    return std::any_of(siblings.begin(), siblings.end(), [&](const Entry& s) { return satisfies(p, s.name); });
  });
}

// kOpenFolder refuses links, so a link to a folder gives false, as does a folder that cannot be
// opened. st is only the place fstatat must write to; success alone shows that the name exists.
bool holdsAll(int parentFd, const std::string& name, const std::vector<std::string>& names) {
  const int fd = sys::openat(parentFd, name.c_str(), kOpenFolder);
  if (fd < 0) return false;
  const UniqueFd guard(fd);
  struct stat st {};
  return std::all_of(names.begin(), names.end(),
                     [&](const std::string& n) { return sys::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; });
}

// The character after the folder's length must be a slash: "/a/b/c" lies below "/a/b", but
// "/a/bcd" does not, and neither does "/a/b/" with nothing after the slash. "/" needs its own case
// because it already ends in the slash the general test looks for.
bool strictlyBelow(std::string_view path, std::string_view folder) {
  if (folder == "/") return path.size() > 1 && path.front() == '/';
  return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

// Goes through the exclusions one by one because a set lookup would find only the equal path, not
// a parent or child. Paths are compared as text, so both sides must be in the same resolved form.
bool touchesExclusion(const std::string& resolved, const std::unordered_set<std::string>& exclusions) {
  return std::any_of(exclusions.begin(), exclusions.end(), [&](const std::string& e) {
    return e == resolved || strictlyBelow(resolved, e) || strictlyBelow(e, resolved);
  });
}

bool isNeverEntered(std::string_view name) {
  return name == ".git" || name == ".hg" || name == ".svn" || name == "site-packages" || name == "dist-packages";
}

// An entry of unknown type counts as the marker too; only a known folder of that name is turned
// down.
bool isVirtualEnvironment(const Listing& listing) {
  return std::any_of(listing.entries.begin(), listing.entries.end(),
                     [](const Entry& e) { return e.name == "pyvenv.cfg" && e.type != DT_DIR; });
}
// emplace leaves an existing key alone, which is what lets the first kind of a name win. The maps
// keep views of the specs' names, not copies. A lone "*" is treated as an exact name, so no kind
// can match every folder.
ArtefactKinds::ArtefactKinds(const std::vector<Spec>& specs) {
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const std::string_view name = specs[i].dirName;
    if (name.size() > 1 && name.ends_with('*')) {
      byPrefix_.emplace_back(name.substr(0, name.size() - 1), i);
    } else {
      byName_.emplace(name, i);
    }
  }
}

std::optional<std::size_t> ArtefactKinds::match(const std::string& name) const {
  if (const auto exact = byName_.find(name); exact != byName_.end()) return exact->second;
  for (const auto& [prefix, index] : byPrefix_) {
    // Something must follow the prefix: "cmake-build-debug" matches "cmake-build-*", while
    // "cmake-build-" alone does not.
    if (name.size() > prefix.size() && name.starts_with(prefix)) return index;
  }
  return std::nullopt;
}

}  // namespace vorn::per_project

namespace vorn {

std::vector<PerProjectCleaner::ArtifactSpec> PerProjectCleaner::standardSpecs() {
  using enum Level;
  using enum RegenCost;
  constexpr auto regen = Reversibility::regenerable;
  const std::vector<std::string> none;
  // One string with four alternatives, so any one of these files is enough; unityProject below is
  // two strings, and both folders must be present.
  const std::vector<std::string> dotNetProject{"*.csproj|*.fsproj|*.vbproj|*.sln"};
  const std::vector<std::string> unityProject{"Assets", "ProjectSettings"};
  const std::vector<std::string> unrealProject{"*.uproject"};
  return {
      {"node_modules", moderate, regen, redownload, none},
      {"build", moderate, regen, rebuild, none},  // spared when it holds a release archive
      {".dart_tool", safe, regen, reindex, none},
      {"Pods", safe, regen, redownload, none},
      {".gradle", safe, regen, rebuild, none},
      {".next", safe, regen, rebuild, none},
      {".build", safe, regen, rebuild, none},
      {".expo", safe, regen, rebuild, none},
      {".nuxt", safe, regen, rebuild, none},
      {".svelte-kit", safe, regen, rebuild, none},
      {".astro", safe, regen, rebuild, none},
      {".parcel-cache", safe, regen, rebuild, none},
      {".turbo", safe, regen, rebuild, none},
      {".angular", safe, regen, rebuild, none},
      {".nx", safe, regen, rebuild, none},
      {".output", moderate, regen, rebuild, {"nuxt.config.js|nuxt.config.ts|nuxt.config.mjs"}},
      {".cache", moderate, regen, rebuild, {"gatsby-config.js|gatsby-config.ts|gatsby-config.mjs|gatsby-config.cjs"}},
      {"bin", safe, regen, rebuild, dotNetProject},
      {"obj", safe, regen, rebuild, dotNetProject},
      {".scala-build", safe, regen, rebuild, none},
      {".bloop", moderate, regen, rebuild, none},
      {".metals", moderate, regen, reindex, none},
      {"__pycache__", safe, regen, rebuild, none},
      {".pytest_cache", safe, regen, rebuild, none},
      {".mypy_cache", safe, regen, rebuild, none},
      {".ruff_cache", safe, regen, rebuild, none},
      {".tox", moderate, regen, redownload, none},
      {"_build", safe, regen, rebuild, {"mix.exs|rebar.config"}},
      {".zig-cache", safe, regen, rebuild, none},
      {"zig-cache", safe, regen, rebuild, none},
      {".terraform", safe, regen, redownload, none},
      {"Library", aggressive, regen, rebuild, unityProject},
      {"Temp", safe, regen, rebuild, unityProject},
      {"DerivedDataCache", safe, regen, rebuild, unrealProject},
      {"Intermediate", safe, regen, rebuild, unrealProject},
  };
}

bool PerProjectCleaner::isProjectFolder(const std::vector<std::string>& names) {
  // Built on the first call and shared by later ones, since this runs for a folder and again for
  // its sub-folders.
  static const auto kinds = catalogueSpecs();
  const auto has = [&](std::string_view pattern) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return per_project::satisfies(pattern, n); });
  };
  if (has(".git|package.json")) return true;
  return std::any_of(kinds.begin(), kinds.end(), [&](const ArtifactSpec& k) {
    // Kinds without sibling markers must be skipped: all_of over an empty list is true and would
    // make every folder a project.
    return !k.requiresSibling.empty() && std::all_of(k.requiresSibling.begin(), k.requiresSibling.end(), has);
  });
}

namespace {

// The names in the open folder fd (which stays open), "." and ".." left out.
std::vector<std::string> namesIn(int fd) {
  std::vector<std::string> names;
  // Listed through a descriptor of its own: reading the listing moves its
  // position, and the caller lists fd again.
  const UniqueFd copy(sys::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened gives no names, and so does not count as a project.
  if (!copy) return names;
  // What cannot be listed cannot be emptied by a removal either, so the
  // names missing hide no project that a clean run could reach.
  std::ignore = forEachEntry(copy.get(), [&](const char* name, unsigned char) { names.emplace_back(name); });
  return names;
}

}  // namespace

// Looks at the folder and its direct children, no deeper: "app/package.json" inside it is found,
// "group/app/package.json" is not. fd stays open and belongs to the caller.
bool PerProjectCleaner::holdsProject(int fd) {
  const auto names = namesIn(fd);
  if (isProjectFolder(names)) return true;
  return std::any_of(names.begin(), names.end(), [fd](const std::string& name) {
    // The open flags do the filtering: plain files and links fail to open and are passed over, so
    // no type test is needed. Each child is closed before the next is opened.
    const UniqueFd child(sys::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return child && isProjectFolder(namesIn(child.get()));
  });
}

bool PerProjectCleaner::holdsProject(const std::filesystem::path& folder) {
  // O_NOFOLLOW applies to the last component only, so links higher up in the path are followed,
  // while a folder that is itself a link gives false.
  const UniqueFd fd(sys::openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return fd && holdsProject(fd.get());
}

std::vector<PerProjectCleaner::ArtifactSpec> PerProjectCleaner::catalogueSpecs() {
  using enum Level;
  using enum RegenCost;
  constexpr auto regen = Reversibility::regenerable;
  const std::vector<std::string> none;
  auto specs = standardSpecs();
  const std::vector<ArtifactSpec> more{
      // Cargo's build directory ("target" beside Cargo.toml, The Cargo Book:
      // Build Cache) and Maven's (${project.build.directory}, the POM
      // reference's Build settings): one name, either manifest.
      {"target", moderate, regen, rebuild, {"Cargo.toml|pom.xml"}},
      // CLion's CMake profiles build into cmake-build-<profile> (CLion help:
      // CMake profiles, "Build directory").
      {"cmake-build-*", moderate, regen, rebuild, {"CMakeLists.txt"}},
      // A virtual environment holds pyvenv.cfg at its top (Python docs: venv,
      // "How venvs work"); its packages must be installed again.
      {".venv", moderate, regen, redownload, none, {"pyvenv.cfg"}},
      {"venv", moderate, regen, redownload, none, {"pyvenv.cfg"}},
      // Stack's work directory beside stack.yaml (Stack docs: stack work directories).
      {".stack-work", moderate, regen, rebuild, {"stack.yaml"}},
      // cabal v2-build's build directory (Cabal user guide: dist-newstyle).
      {"dist-newstyle", moderate, regen, rebuild, {"cabal.project|*.cabal"}},
      // elm make's compiled-module cache beside elm.json (Elm guide: elm.json).
      {"elm-stuff", safe, regen, rebuild, {"elm.json"}},
      // zig build's default install prefix beside build.zig (Zig build system guide).
      {"zig-out", moderate, regen, rebuild, {"build.zig"}},
      // The Android Gradle plugin's externalNativeBuild intermediates (Android
      // developers: Configure CMake, ".cxx").
      {".cxx", safe, regen, rebuild, {"build.gradle|build.gradle.kts"}},
      // Jekyll's output and cache beside _config.yml (Jekyll docs: Directory
      // structure; Configuration, cache_dir).
      {"_site", moderate, regen, rebuild, {"_config.yml"}},
      {".jekyll-cache", safe, regen, rebuild, {"_config.yml"}},
  };
  // Appended at the end, so the standard kinds keep their indices and win over a later kind of the
  // same name.
  specs.insert(specs.end(), more.begin(), more.end());
  return specs;
}

}  // namespace vorn
