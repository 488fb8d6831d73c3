#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain.hpp"
#include "engine/scanner.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"

namespace vorn::cli {

// The order of a scan's targets: the families' grouping (largest first within
// each family), or one list by size (largest first), by name or by level
// (safe first).
enum class SortOrder { families, size, name, level };

// What one run of a command that scans may change on top of the
// configuration; the command line fills them in.
struct RunOptions {
  std::vector<std::string> roots;              // this run's project folders as given; empty: the configured ones
  std::optional<std::int64_t> keepRecentDays;  // absent: the configuration's
  std::optional<std::int64_t> minSizeBytes;    // absent: every size
  SortOrder sort = SortOrder::families;
  bool quiet = false;

  // Whether the targets may differ from those of a plain scan with the
  // configuration (a scan then is not one to keep in the history).
  bool changesTargets() const { return !roots.empty() || keepRecentDays || minSizeBytes; }
};

// How a command takes this run's project folders: as its words (scan PATH...)
// or as a repeatable --root PATH (where the words are something else).
enum class RootsAs { arguments, option };
// Whether the command lists targets for a person, so that --sort and
// -q/--quiet mean something.
enum class Listing { yes, no };

// text in double quotes with its control characters escaped, as a message
// quotes a word that was typed.
std::string inQuotes(std::string_view text);

// text as a whole number of at least lowest, in decimal digits only
// (surrounding white space aside); nothing for anything else.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t lowest);

// What is wrong with the home folder for a command that looks into it: it
// does not exist, is no folder or cannot be read. Empty when it can be used.
std::string homeProblem(const std::filesystem::path& home);

// given (a command-line word, relative to the working folder) as a project
// folder of this run: resolved, or why it cannot be one (the file-system
// root, not a folder, not the user's own, the home folder or a folder
// holding it). label names the option in the message ("PATH", "--root").
struct ProjectRootChoice {
  std::filesystem::path folder;
  std::string error;
};
ProjectRootChoice projectRootFromArgument(std::string_view given, std::string_view label,
                                          const std::filesystem::path& home);

// The live environment with this run's options: its project folders and its
// keep-recent period. The error says why not (a missing or unreadable home,
// a refused project folder); the command then exits with 2.
struct RunEnvironment {
  Environment env;
  std::string error;
};
RunEnvironment runEnvironment(const RunOptions& options, RootsAs roots);

// One scan as the run's options shape it: targets below --min-size left
// out, the rest in the order asked for, and
// one line for each thing held back that a person should know of (folders
// changed within the keep-recent days, excluded targets, configured project
// folders that do not exist).
struct RunScan {
  std::vector<CleanTarget> targets;
  std::vector<std::string> notes;
};
RunScan scanForRun(const Domain& domain, const Environment& env, const RunOptions& options,
                   const ScanProgressCallback& progress);

// targets in the given order (SortOrder::families keeps them as they are).
void sortTargets(std::vector<CleanTarget>& targets, SortOrder order);

}  // namespace vorn::cli
