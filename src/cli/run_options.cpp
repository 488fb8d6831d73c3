/*
 * Turns the options of one run into an environment to scan in and a list of targets to show.
 * runEnvironment checks the home folder, then each given project folder, and stops at the first
 * problem with a message in place of an environment. scanForRun takes such an environment with its
 * domain, filters and sorts what the scan found, and words the notes. Nothing here prints or keeps
 * state between calls: messages go back to the caller as text.
 */
#include "run_options.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "util/format.hpp"
#include "util/l10n.hpp"
#include "util/text.hpp"

namespace vorn::cli {
namespace {

namespace fs = std::filesystem;

// Compares names only, without touching the disk, so both paths should be resolved already. With
// folder /home and path /home/me the rest is "me": held. With /home/me/code and /home/me it is
// "..": not held. Equal paths give "." and count as held.
bool contains(const fs::path& folder, const fs::path& path) {
  const auto rel = path.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

// A path that cannot be resolved still comes back, in its standardized form, so the caller has
// something to compare.
fs::path resolvedOrAsIs(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? standardized(path) : resolved;
}

// A configured project folder as the user wrote it.
std::string shownRoot(const std::string& raw) { return std::string(trimWhitespace(raw)); }

}  // namespace

std::string inQuotes(std::string_view text) { return fmt::format("\"{}\"", escapeForTerminal(text)); }

std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t lowest) {
  text = trimWhitespace(text);
  // The digit test also turns away a minus sign, which from_chars would take: "-5" gives nothing,
  // whatever lowest is.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Too many digits for 64 bits fail here: 9223372036854775808 is one past the largest value and
  // gives nothing.
  if (ec != std::errc() || end != text.data() + text.size() || value < lowest) return std::nullopt;
  return value;
}

std::string homeProblem(const fs::path& home) {
  // Built before any system call, so that it cannot come between a failing call and the reading of
  // errno.
  const std::string shown = inQuotes(home.string());
  struct stat st {};
  if (home.empty()) return "no home folder is set (set HOME to your home folder)";
  if (::stat(home.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return fmt::format("the home folder {} does not exist; nothing was looked at (set HOME to your home folder)",
                         shown);
    }
    return fmt::format("the home folder {} cannot be read: {}; nothing was looked at", shown, std::strerror(errno));
  }
  if (!S_ISDIR(st.st_mode)) {
    return fmt::format("the home folder {} is not a folder; nothing was looked at (set HOME to your home folder)",
                       shown);
  }
  // The read right lets a scan list the folder, the execute right lets it reach what is inside; it
  // needs both.
  if (::access(home.c_str(), R_OK | X_OK) != 0) {
    return fmt::format("the home folder {} cannot be read: {}; nothing was looked at", shown, std::strerror(errno));
  }
  return {};
}

ProjectRootChoice projectRootFromArgument(std::string_view given, std::string_view label, const fs::path& home) {
  const std::string shown = inQuotes(given);
  const auto refuse = [&](std::string_view why) {
    return ProjectRootChoice{{}, fmt::format("{} {} {}", label, shown, why)};
  };
  if (trimWhitespace(given).empty()) return refuse("names no folder");
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(given), error);
  struct stat st {};
  if (error || ::stat(absolute.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return refuse("does not exist");
    return refuse(fmt::format("cannot be read: {}", std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) return refuse("is not a folder");
  // Links are followed before the comparisons below, so a link to the home folder is refused like
  // the folder itself.
  const fs::path folder = resolvedOrAsIs(absolute);
  // Tested before the owner, since "/" as a rule belongs to root and would get the less telling
  // message.
  if (folder == "/")
    return refuse("is the file-system root, never a project folder; give the folders that hold projects");
  if (st.st_uid != ::geteuid()) {
    return refuse(
        fmt::format("belongs to another user (uid {}); only your own folders are project folders", st.st_uid));
  }
  const fs::path ownHome = resolvedOrAsIs(home);
  // Must come before the holding test, which is true for equal paths too and would give the other
  // message.
  if (folder == ownHome) {
    return refuse("is your home folder, never a project folder; give the folders that hold your projects (~/code)");
  }
  if (contains(folder, ownHome)) {
    return refuse("holds your home folder; give the folders that hold your projects");
  }
  return {folder, {}};
}

RunEnvironment runEnvironment(const RunOptions& options, RootsAs roots) {
  const fs::path home = Environment::currentHome();
  if (std::string problem = homeProblem(home); !problem.empty()) return {{}, std::move(problem)};
  RunEnvironment run{Environment::live(), {}};
  if (!options.roots.empty()) {
    // Folders given for this run replace the configured ones; they are not added to them.
    run.env.projectRoots.clear();
    for (const auto& given : options.roots) {
      ProjectRootChoice choice = projectRootFromArgument(given, roots == RootsAs::arguments ? "PATH" : "--root", home);
      if (!choice.error.empty()) return {{}, std::move(choice.error)};
      run.env.projectRoots.push_back(choice.folder.string());
    }
  }
  if (options.keepRecentDays) run.env.keepRecentDays = *options.keepRecentDays;
  return run;
}

void sortTargets(std::vector<CleanTarget>& targets, SortOrder order) {
  const auto byName = [](const CleanTarget& a, const CleanTarget& b) {
    const std::string x = lowercaseUnicode(a.name());
    const std::string y = lowercaseUnicode(b.name());
    // Names that differ only in case compare equal, so the id decides and the order does not
    // depend on how the scan found them.
    return x != y ? x < y : a.id() < b.id();
  };
  switch (order) {
    case SortOrder::families:
      return;
    case SortOrder::size:
      std::ranges::stable_sort(targets, [&](const CleanTarget& a, const CleanTarget& b) {
        return a.sizeBytes() != b.sizeBytes() ? a.sizeBytes() > b.sizeBytes() : byName(a, b);
      });
      return;
    case SortOrder::name:
      std::ranges::stable_sort(targets, byName);
      return;
    case SortOrder::level:
      std::ranges::stable_sort(targets, [&](const CleanTarget& a, const CleanTarget& b) {
        if (a.level() != b.level()) return a.level() < b.level();
        return a.sizeBytes() != b.sizeBytes() ? a.sizeBytes() > b.sizeBytes() : byName(a, b);
      });
      return;
  }
}

RunScan scanForRun(const Domain& domain, const Environment& env, const RunOptions& options,
                   const ScanProgressCallback& progress) {
  HeldBack heldBack;
  RunScan run{domain.scan(progress, &heldBack), {}};
  // Listed (a clean run skips them and says why), but told apart.
  const auto excluded = std::ranges::count_if(run.targets, [&](const CleanTarget& t) { return domain.isExcluded(t); });
  // Comes after the excluded targets are counted, so one that is excluded and too small is still
  // in the note. A target of exactly the minimum size stays.
  if (options.minSizeBytes) {
    std::erase_if(run.targets, [&](const CleanTarget& t) { return t.sizeBytes() < *options.minSizeBytes; });
  }
  sortTargets(run.targets, options.sort);

  if (heldBack.recentFolders > 0) {
    const auto folders = static_cast<int>(heldBack.recentFolders);
    // The message takes an int, so a longer period is capped instead of wrapping round.
    const auto days = static_cast<int>(std::min<std::int64_t>(env.keepRecentDays, INT32_MAX));
    const std::string within = days == 1 ? L10n::t("cli.note.days.one") : L10n::t("cli.note.days.other", days);
    run.notes.push_back(folders == 1 ? L10n::t("cli.note.recent.one", within)
                                     : L10n::t("cli.note.recent.other", folders, within));
  }
  if (excluded > 0) {
    const auto count = static_cast<int>(excluded);
    run.notes.push_back(count == 1 ? L10n::t("cli.note.excluded.one") : L10n::t("cli.note.excluded.other", count));
  }
  // A file that is not in force has no project folders of the user's to speak of.
  if (options.roots.empty() && domain.looksInProjects() && env.configProblem.empty()) {
    const fs::path homeFolder = standardized(env.home);
    for (const auto& raw : env.projectRoots) {
      const auto folder = Environment::expand(raw, env.home);
      if (!folder || standardized(*folder) == homeFolder) continue;  // never walked, and vorn config says why
      std::error_code error;
      // With the error code a path that cannot be looked at does not throw; it counts as no
      // folder.
      if (!fs::is_directory(*folder, error)) run.notes.push_back(L10n::t("cli.note.missingRoot", shownRoot(raw)));
    }
  }
  return run;
}

}  // namespace vorn::cli
