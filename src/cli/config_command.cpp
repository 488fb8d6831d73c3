#include "config_command.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "command_support.hpp"
#include "family_list.hpp"
#include "model/config.hpp"
#include "model/environment.hpp"
#include "model/risk.hpp"
#include "table_printer.hpp"
#include "util/text.hpp"

namespace vorn::cli {
namespace {

ConfigState readConfigState(const std::filesystem::path& home) {
  // The library's own reading, so what is shown is what a scan uses.
  Config::Reading reading = Config::read(home);
  return {Config::filePath(home), reading.file, std::move(reading.config), home, std::move(reading.problem)};
}

int show(const ConfigState& state, const Options& options, const Terminal& terminal) {
  if (options.json) {
    nlohmann::json doc{{"path", state.path.string()},
                       {"exists", state.file != Config::FileState::missing},
                       {"usingDefaults", state.file != Config::FileState::present},
                       {"config", nlohmann::json::parse(state.config.encoded())}};
    if (!state.problem.empty()) doc["problem"] = state.problem;
    printOutput(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  } else {
    printOutput(TablePrinter(terminal.colourOnOutput()).configuration(state));
  }
  return kSuccess;
}

// A setter's outcome: the settings to write, with the line that says what
// changed, or the one-line reason nothing was.
struct Change {
  std::optional<Config> config;
  std::string said;
  std::string error;
};

Change refused(std::string error) { return {std::nullopt, {}, std::move(error)}; }

// text in double quotes, unescaped.
std::string quotedAsIs(std::string_view text) { return fmt::format("\"{}\"", text); }

// The folder a path written on the command line names, compared as the
// environment resolves it; nothing for a path it cannot expand.
std::optional<std::filesystem::path> comparable(std::string_view raw, const std::filesystem::path& home) {
  const auto expanded = Environment::expand(raw, home);
  if (!expanded) return std::nullopt;
  return standardized(*expanded);
}

// Why a path typed on the command line cannot be stored: the file resolves
// every path but "/..." and "~/..." from home, not from the current folder.
std::string pathProblem(std::string_view raw, const std::filesystem::path& home) {
  if (raw.empty()) return "the path is empty; give a folder from / or ~, such as ~/code";
  if (raw.starts_with('~') && !Environment::expand(raw, home)) {
    return fmt::format("{} cannot be expanded (only ~ and ~/... are); give the folder from / or ~", quotedAsIs(raw));
  }
  if (!raw.starts_with('/') && !raw.starts_with('~')) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(std::string(raw), ec);
    return fmt::format("{} is a relative path; give the folder from / or ~, such as {}", quotedAsIs(raw),
                       quotedAsIs(ec ? "~/" + std::string(raw) : standardized(absolute).string()));
  }
  return {};
}

// Removes the entries that name the folder raw names (as written or once
// expanded); the error lists the entries when none does.
Change removeEntry(Config config, std::vector<std::string> Config::*list, std::string_view raw,
                   const std::filesystem::path& home, std::string_view what, std::string said) {
  std::vector<std::string>& entries = config.*list;
  const auto wanted = comparable(raw, home);
  const auto before = entries.size();
  std::erase_if(
      entries, [&](const std::string& entry) { return entry == raw || (wanted && comparable(entry, home) == wanted); });
  if (entries.size() == before) {
    std::vector<std::string> shown;
    for (const auto& entry : config.*list) shown.push_back(quotedAsIs(entry));
    return refused(
        fmt::format("{} is not among the {} ({}); nothing changed", quotedAsIs(raw), what,
                    shown.empty() ? std::string("there are none") : fmt::format("{}", fmt::join(shown, ", "))));
  }
  return {std::move(config), std::move(said), {}};
}

Change addRoot(Config config, std::string_view raw, const std::filesystem::path& home) {
  if (auto problem = pathProblem(raw, home); !problem.empty()) return refused(std::move(problem));
  const std::filesystem::path folder = *Environment::expand(raw, home);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    return refused(fmt::format("{} cannot be a project folder: {}; add-root takes an existing folder", quotedAsIs(raw),
                               std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) {
    return refused(fmt::format("{} is not a folder; add-root takes an existing folder", quotedAsIs(raw)));
  }
  std::error_code ec;
  const auto resolved = std::filesystem::canonical(folder, ec);
  if (!ec && resolved == "/") {
    return refused(
        fmt::format("{} is the file-system root, which would make every folder a project folder; "
                    "give a folder below it",
                    quotedAsIs(raw)));
  }
  const auto homeFolder = std::filesystem::canonical(home, ec);
  if (!ec && resolved == homeFolder) {
    return refused(
        fmt::format("{} is the home folder itself, which is never a project folder; give a folder "
                    "inside it, such as ~/code",
                    quotedAsIs(raw)));
  }
  const auto wanted = comparable(raw, home);
  if (std::ranges::any_of(config.projectRoots, [&](const std::string& e) { return comparable(e, home) == wanted; })) {
    return {std::move(config), fmt::format("{} is a project folder already; nothing changed.", quotedAsIs(raw)), {}};
  }
  config.projectRoots.emplace_back(raw);
  return {std::move(config), fmt::format("Added the project folder {}.", quotedAsIs(raw)), {}};
}

Change exclude(Config config, std::string_view raw, const std::filesystem::path& home) {
  if (auto problem = pathProblem(raw, home); !problem.empty()) return refused(std::move(problem));
  const auto wanted = comparable(raw, home);
  if (std::ranges::any_of(config.extraExclusions,
                          [&](const std::string& e) { return comparable(e, home) == wanted; })) {
    return {std::move(config), fmt::format("{} is excluded already; nothing changed.", quotedAsIs(raw)), {}};
  }
  config.extraExclusions.emplace_back(raw);
  return {std::move(config), fmt::format("Excluded {}: nothing in it or at it is ever removed.", quotedAsIs(raw)), {}};
}

Change set(Config config, std::string_view name, std::string_view value) {
  if (name == "keepRecentDays") {
    std::int64_t days = -1;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), days);
    if (ec != std::errc() || end != value.data() + value.size() || days < 0) {
      return refused(fmt::format("keepRecentDays takes a whole number of days from 0, not {}", quotedAsIs(value)));
    }
    config.keepRecentDays = days;
    return {std::move(config),
            fmt::format("Project artefacts changed within the last {} {} are kept.", days, days == 1 ? "day" : "days"),
            {}};
  }
  if (name == "defaultLevel") {
    if (!fromRawValue<Level>(value)) {
      return refused(fmt::format("defaultLevel takes {}, {} or {}, not {}", rawValue(Level::safe),
                                 rawValue(Level::moderate), rawValue(Level::aggressive), quotedAsIs(value)));
    }
    config.defaultLevel = value;
    return {std::move(config), fmt::format("The default level is {}.", value), {}};
  }
  return refused(
      fmt::format("{} is no setting of 'vorn config set'; the settings are keepRecentDays and "
                  "defaultLevel (the others have commands of their own: see 'vorn config --help')",
                  quotedAsIs(name)));
}

Change switchFamilies(Config config, const std::vector<std::string>& words, bool on) {
  std::vector<std::string> names;
  for (const auto& word : words) {
    for (const std::string_view piece : splitDroppingEmpty(word, ',')) names.emplace_back(piece);
  }
  const FamilyList list = FamilyList::parse(names);
  const char* command = on ? "enable" : "disable";
  if (!list.unknown.empty()) {
    std::vector<std::string> unknown;
    for (const auto& name : list.unknown) unknown.push_back(quotedAsIs(name));
    return refused(fmt::format("unknown family {} for {}; accepted names: {}", fmt::join(unknown, ", "), command,
                               acceptedFamilyNames()));
  }
  if (list.families.empty()) return refused(fmt::format("{} needs at least one family name", command));
  std::set<Family> families = config.enabledFamilySet();
  std::vector<std::string_view> shown;
  for (const Family f : list.families) {
    shown.push_back(typedName(f));
    if (on) {
      families.insert(f);
    } else {
      families.erase(f);
    }
  }
  config.enabledFamilies = Config::storedFamilies(families);
  return {std::move(config), fmt::format("Switched {}: {}.", on ? "on" : "off", fmt::join(shown, ", ")), {}};
}

Change change(const Options& options, const Config& current, const std::filesystem::path& home) {
  const std::vector<std::string>& words = options.configValues;
  const std::string_view first = words.empty() ? std::string_view() : trimWhitespace(words.front());
  const std::string& action = options.configAction;
  if (action == "add-root") return addRoot(current, first, home);
  if (action == "remove-root") {
    return removeEntry(current, &Config::projectRoots, first, home, "project folders",
                       fmt::format("Removed the project folder {}.", quotedAsIs(first)));
  }
  if (action == "exclude") return exclude(current, first, home);
  if (action == "include") {
    return removeEntry(current, &Config::extraExclusions, first, home, "exclusions",
                       fmt::format("{} is no longer excluded.", quotedAsIs(first)));
  }
  if (action == "set") return set(current, first, words.size() > 1 ? std::string_view(words[1]) : std::string_view());
  if (action == "enable" || action == "disable") return switchFamilies(current, words, action == "enable");
  return {Config::defaults(), "The settings are the defaults again.", {}};
}

constexpr ConfigSetter kSetters[] = {
    {"add-root", "Add a project folder: an existing folder, from / or ~ (not / or the home folder)", "path",
     "The folder", "FOLDER", 1, "one folder", "vorn config add-root PATH"},
    {"remove-root", "Remove a project folder", "path", "The folder, as written or as it expands", "FOLDER", 1,
     "one folder", "vorn config remove-root PATH"},
    {"exclude", "Never remove this path or anything inside it", "path", "The path, from / or ~", "PATH", 1, "one path",
     "vorn config exclude PATH"},
    {"include", "Remove an exclusion", "path", "The excluded path, as written or as it expands", "PATH", 1, "one path",
     "vorn config include PATH"},
    {"set", "Set keepRecentDays (a whole number of days from 0) or defaultLevel (safe, moderate or aggressive)",
     "setting", "keepRecentDays DAYS or defaultLevel LEVEL", "NAME VALUE", 2, "a setting and its value",
     "vorn config set keepRecentDays DAYS, or vorn config set defaultLevel safe|moderate|aggressive"},
    {"enable", "Switch categories on (family names as --only takes them)", "families", "The families", "FAMILY...", 0,
     "one or more family names", "vorn config enable FAMILY... (see 'vorn detect')"},
    {"disable", "Switch categories off (family names as --only takes them)", "families", "The families", "FAMILY...", 0,
     "one or more family names", "vorn config disable FAMILY... (see 'vorn detect')"},
    {"reset", "Replace the settings by the defaults", nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

std::span<const ConfigSetter> configSetters() { return kSetters; }

int configCommand(const Options& options, const Terminal& terminal) {
  const std::filesystem::path home = Environment::currentHome();
  const ConfigState before = readConfigState(home);
  if (options.configAction.empty()) return show(before, options, terminal);

  if (!before.problem.empty()) {
    printError(fmt::format("{} does not decode ({}); the change starts from the defaults", before.path.string(),
                           before.problem));
  }
  const auto setter =
      std::ranges::find_if(kSetters, [&](const ConfigSetter& s) { return s.name == options.configAction; });
  const std::size_t given = options.configValues.size();
  if (setter->value != nullptr && (setter->words == 0 ? given == 0 : given != setter->words)) {
    printError(fmt::format("{} takes {}: {}", setter->name, setter->takes, setter->usage));
    return kRefused;
  }
  const Change outcome = change(options, before.config, home);
  if (!outcome.config) {
    printError(outcome.error);
    return kRefused;
  }
  const Config::Saved saved = outcome.config->saveExplained(home);
  if (saved.error) {
    printError(fmt::format("{} cannot be written: {}; nothing changed", before.path.string(), saved.error.message()));
    return kCleanErrors;
  }
  if (saved.keptAs) {
    printError(fmt::format("the file that did not decode was kept as {}", saved.keptAs->string()));
  }
  if (!options.json) printOutput(outcome.said + "\n\n");
  return show(readConfigState(home), options, terminal);
}

}  // namespace vorn::cli
