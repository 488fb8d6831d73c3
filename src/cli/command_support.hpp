#pragma once

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "domain.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"
#include "model/family.hpp"
#include "run_options.hpp"
#include "terminal.hpp"

namespace vorn::cli {

// What the commands that scan share: their output, the
// domain they build and the scan they show.

// Writes text to standard output; a failed write is remembered for outputError().
void printOutput(std::string_view text);

// Writes "vorn: message" as one line on standard error, with control
// characters escaped.
void printError(std::string_view message);

// The error number of the first write to standard output that failed; 0 when
// every write succeeded.
int outputError();

// Writes text to stream; a failed write to standard output is remembered for
// outputError().
void print(std::FILE* stream, std::string_view text);

// The families of --only, or the error that lists the accepted names.
struct OnlyChoice {
  std::optional<std::set<Family>> families;
  std::string error;
};
OnlyChoice parseOnly(const Options& options);

// The domain of --domain, restricted by --only; nothing (after printing the
// error) when the options do not make sense.
std::optional<Domain> makeDomain(const Options& options, const Environment& env);

// The live environment with this run's options (runEnvironment()); nothing,
// after printing why, when it cannot be had.
std::optional<Environment> environmentFor(const Options& options, RootsAs roots);

// What a command that only looks (scan, show) runs with: the run's
// environment (runEnvironment()), its configuration problem warned of
// (warnOfConfigProblem()), and the domain of the options; nothing, after
// printing why, when either cannot be had.
struct LookingSetting {
  Environment env;
  Domain domain;
};
std::optional<LookingSetting> lookingSetting(const Options& options, RootsAs roots);

// Whether the configuration switches off every category the clean domain
// looks at, so that a scan looks for nothing (--only overrides it).
bool everyCategoryOff(const Options& options, const Environment& env);
// What a person is told then: why nothing was looked for, and how to change it.
std::string everyCategoryOffMessage(const Environment& env);

// Says on standard error that the configuration file is not in force, when
// it is not: what the scan shows then lacks the user's own settings.
void warnOfConfigProblem(const Environment& env);

// The scan of the run (scanForRun()), with a progress line on a terminal
// (unless quiet) and the scan's problems said on standard error.
RunScan scanWithProgress(const Domain& domain, const Environment& env, const Options& options,
                         const Terminal& terminal);

// What was held back, one line each on standard error (under the table on a
// terminal), unless the run is to be quiet.
void printNotes(const RunScan& scan, const Options& options);

// The target whose id is the one typed, or whose id the CLI shows that way
// (escaped, as "other-caches/bad\\nname"); the exact id first.
std::vector<CleanTarget>::const_iterator findTyped(const std::vector<CleanTarget>& targets, const std::string& typed);

// "(did you mean "a", "b"?)" for an id no target of the scan has, or
// "(nothing close)".
std::string suggestionFor(const std::vector<CleanTarget>& targets, const std::string& id);

}  // namespace vorn::cli
