#include "command_support.hpp"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "family_list.hpp"
#include "model/config.hpp"
#include "table_printer.hpp"
#include "util/text.hpp"

namespace vorn::cli {
namespace {

// The error of the first write to standard output that failed (a full disk,
// a closed pipe), 0 while every write has succeeded.
int gOutputError = 0;

// The ids of the scan a mistyped id most likely meant: those that hold it
// (in any letter case) or are a few edits away, nearest first, at most five.
std::vector<std::string> closeMatches(const std::vector<CleanTarget>& targets, const std::string& typed) {
  const std::string lowered = lowercaseUnicode(typed);
  std::vector<std::pair<std::size_t, std::string>> near;
  for (const auto& t : targets) {
    const std::string id = lowercaseUnicode(t.id());
    const std::size_t distance = editDistance(lowered, id);
    const bool holds = !lowered.empty() && id.find(lowered) != std::string::npos;
    if (holds || distance <= std::max<std::size_t>(2, lowered.size() / 4))
      near.emplace_back(holds ? 0 : distance, t.id());
  }
  std::ranges::sort(near);
  std::vector<std::string> ids;
  for (auto& [distance, id] : near) {
    if (ids.size() == 5) break;
    if (std::ranges::find(ids, id) == ids.end()) ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace

void print(std::FILE* stream, std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  const bool flushed = std::fflush(stream) == 0;
  if ((!written || !flushed) && stream == stdout && gOutputError == 0) gOutputError = errno != 0 ? errno : EIO;
}

OnlyChoice parseOnly(const Options& options) {
  if (!options.only) return {};
  const FamilyList list = FamilyList::parse(*options.only);
  if (!list.unknown.empty()) {
    std::vector<std::string> quoted;
    for (const auto& name : list.unknown) quoted.push_back(fmt::format("\"{}\"", name));
    return {std::nullopt, fmt::format("unknown family {} for --only; accepted names: {}", fmt::join(quoted, ", "),
                                      acceptedFamilyNames())};
  }
  if (list.families.empty()) return {std::nullopt, "--only needs at least one family name"};
  return {list.families, {}};
}

std::optional<Domain> makeDomain(const Options& options, const Environment& env) {
  const OnlyChoice only = parseOnly(options);
  if (!only.error.empty()) {
    printError(only.error);
    return std::nullopt;
  }
  const DomainKind kind = options.domain == "prepare" ? DomainKind::prepare : DomainKind::clean;
  return Domain(kind, env, only.families, options.platform);
}

bool everyCategoryOff(const Options& options, const Environment& env) {
  if (options.domain != "clean" || options.only || !env.enabledFamilies) return false;
  return std::ranges::none_of(cleanDomainFamilies(), [&](Family f) { return env.enabledFamilies->contains(f); });
}

std::string everyCategoryOffMessage(const Environment& env) {
  return fmt::format(
      "Every category is switched off: \"enabledFamilies\" in {} names none, so nothing was looked for. "
      "To turn them on, tick the categories in the tray application's settings, or remove "
      "\"enabledFamilies\" from the file (every category), or name categories for one run with --only "
      "(see 'vorn detect').",
      escapeForTerminal(Config::filePath(env.home).string()));
}

void warnOfConfigProblem(const Environment& env) {
  if (env.configProblem.empty()) return;
  printError(fmt::format(
      "warning: {} is not in force, so the defaults apply and 'vorn clean' removes nothing until it is fixed or "
      "removed: {}",
      Config::filePath(env.home).string(), env.configProblem));
}

std::optional<LookingSetting> lookingSetting(const Options& options, RootsAs roots) {
  auto env = environmentFor(options, roots);
  if (!env) return std::nullopt;
  warnOfConfigProblem(*env);
  auto domain = makeDomain(options, *env);
  if (!domain) return std::nullopt;
  return LookingSetting{std::move(*env), std::move(*domain)};
}

std::optional<Environment> environmentFor(const Options& options, RootsAs roots) {
  RunEnvironment setting = runEnvironment(options.run, roots);
  if (!setting.error.empty()) {
    printError(setting.error);
    return std::nullopt;
  }
  return std::move(setting.env);
}

RunScan scanWithProgress(const Domain& domain, const Environment& env, const Options& options,
                         const Terminal& terminal) {
  ProgressLine progress(terminal.errorIsTerminal && !options.run.quiet);
  progress.show("Scanning...");
  const ScanProgressCallback shown = progress.callback();
  std::mutex lock;
  std::vector<std::string> problems;  // the scan's last word on what failed
  RunScan scan = scanForRun(domain, env, options.run, [&](const ScanProgress& p) {
    {
      const std::lock_guard guard(lock);
      problems = p.problems;
    }
    if (shown) shown(p);
  });
  progress.clear();
  for (const auto& problem : problems) printError(problem);
  return scan;
}

void printNotes(const RunScan& scan, const Options& options) {
  if (options.run.quiet) return;
  std::string lines;
  for (const auto& note : scan.notes) lines += escapeForTerminal(note) + '\n';
  print(stderr, lines);
}

std::vector<CleanTarget>::const_iterator findTyped(const std::vector<CleanTarget>& targets, const std::string& typed) {
  const auto exact = std::ranges::find_if(targets, [&](const CleanTarget& t) { return t.id() == typed; });
  if (exact != targets.end()) return exact;
  const auto unescaped = unescapeTerminalText(typed);
  if (!unescaped) return targets.end();
  return std::ranges::find_if(targets, [&](const CleanTarget& t) { return t.id() == *unescaped; });
}

std::string suggestionFor(const std::vector<CleanTarget>& targets, const std::string& id) {
  const auto near = closeMatches(targets, id);
  std::vector<std::string> quoted;
  for (const auto& n : near) quoted.push_back(fmt::format("\"{}\"", n));
  return near.empty() ? fmt::format("\"{}\" (nothing close)", id)
                      : fmt::format("\"{}\" (did you mean {}?)", id, fmt::join(quoted, ", "));
}

void printOutput(std::string_view text) { print(stdout, text); }

void printError(std::string_view message) {
  std::string line(message);
  std::ranges::replace(line, '\n', ' ');
  print(stderr, fmt::format("vorn: {}\n", escapeForTerminal(line)));
}

int outputError() { return gOutputError; }

}  // namespace vorn::cli
