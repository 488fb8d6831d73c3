#include "cli.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <CLI/CLI.hpp>

#include "automation/free_space_goal.hpp"
#include "clean_command.hpp"
#include "command_support.hpp"
#include "commands.hpp"
#include "completion.hpp"
#include "config_command.hpp"
#include "detect_command.hpp"
#include "history_command.hpp"
#include "interactive_command.hpp"
#include "run_options.hpp"
#include "scan_command.hpp"
#include "schedule_command.hpp"
#include "show_command.hpp"
#include "util/format.hpp"
#include "util/text.hpp"
#include "util/version.hpp"

namespace vorn::cli {
namespace {

// Ends parsing with a usage error that says exactly message (exit status 2).
[[noreturn]] void usageError(const std::string& message) { throw CLI::ValidationError(message); }

// An option whose value is one of choices ("--domain", {"clean", "prepare"}):
// help shows them as its value, anything else is a usage error listing them.
CLI::Option* addChoiceOption(CLI::App& command, const std::string& name, std::vector<std::string> choices,
                             const std::string& help, std::function<void(const std::string&)> take) {
  const std::string text = fmt::format("{}", fmt::join(choices, "|"));
  return command
      .add_option_function<std::string>(
          name,
          [name, choices, take = std::move(take)](const std::string& value) {
            if (std::ranges::find(choices, value) == choices.end()) {
              const std::string last = choices.back();
              const std::vector<std::string> others(choices.begin(), choices.end() - 1);
              usageError(
                  fmt::format("{} takes {} or {}, not {}", name, fmt::join(others, ", "), last, inQuotes(value)));
            }
            take(value);
          },
          help)
      ->option_text(text);
}

// A comma-separated list option (--ids, --only), taken as CLI11 hands its
// words over: every word up to the next option. The list goes on past a
// word only after a comma ("a, b", as a shell splits it); the words after it
// are the command's own (its PATHs or ids) and go to spill, so that
// "--only projects ~/code" means what it says.
CLI::Option* addListOption(CLI::App& command, const std::string& name, const std::string& help,
                           std::function<void(const std::vector<std::string>&)> take, std::vector<std::string>* spill) {
  return command
      .add_option_function<std::vector<std::string>>(
          name,
          [name, take = std::move(take), spill](const std::vector<std::string>& words) {
            std::vector<std::string> list;
            bool goesOn = true;
            for (const auto& word : words) {
              if (goesOn || word.starts_with(',')) {
                list.push_back(word);
                goesOn = word.ends_with(',');
              } else if (spill != nullptr) {
                spill->push_back(word);
              } else {
                usageError(fmt::format("{} takes one list (comma separated), not also {}", name, inQuotes(word)));
              }
            }
            take(list);
          },
          help)
      ->trigger_on_parse()  // one call per occurrence, so that each --ids starts a list of its own
      ->option_text("LIST");
}

// Only the project folders and --keep-recent, for a command that shows its
// targets its own way (the interactive picker).
void addRootOptions(CLI::App& command, RunOptions& options, RootsAs roots) {
  const std::string rootsHelp =
      "This run's project folders, searched for build artefacts instead of the configured ones (the tool caches "
      "still come from the home folder; --only projects leaves them out)";
  if (roots == RootsAs::arguments) {
    command.add_option("paths", options.roots, rootsHelp)->option_text("PATH...");
  } else {
    command
        .add_option_function<std::vector<std::string>>(
            "--root",
            [&options](const std::vector<std::string>& given) {
              options.roots.insert(options.roots.end(), given.begin(), given.end());
            },
            rootsHelp + "; may be repeated")
        ->allow_extra_args(false)
        ->option_text("PATH");
  }
  command
      .add_option_function<std::string>(
          "--keep-recent",
          [&options](const std::string& value) {
            const auto days = wholeNumber(value, 0);
            if (!days) {
              usageError(fmt::format("--keep-recent takes a whole number of days from 0 (0 holds nothing back), not {}",
                                     inQuotes(value)));
            }
            options.keepRecentDays = *days;
          },
          "Hold back project artefacts changed within this many days, for this run (0: none; default: the "
          "configured keepRecentDays)")
      ->option_text("DAYS");
}

// The project folders, --keep-recent DAYS, --min-size SIZE and, for a
// listing, --sort and -q/--quiet. Bad values are usage errors that name the
// option and what it accepts.
void addRunOptions(CLI::App& command, RunOptions& options, RootsAs roots, Listing listing) {
  addRootOptions(command, options, roots);
  command
      .add_option_function<std::string>(
          "--min-size",
          [&options](const std::string& value) {
            const auto bytes = Format::parseBytes(value);
            if (!bytes) {
              usageError(fmt::format("--min-size takes a size such as 100MB, 1.5GiB or 4096 (powers of 1024), not {}",
                                     inQuotes(value)));
            }
            options.minSizeBytes = *bytes;
          },
          "Leave out targets smaller than this (100MB, 1GiB; powers of 1024): they are neither listed nor removed")
      ->option_text("SIZE");
  if (listing == Listing::no) return;
  addChoiceOption(
      command, "--sort", {"size", "name", "level"},
      "List the targets as one list, largest first (size), by name or by level (safe first), instead "
      "of by family",
      [&options](const std::string& value) {
        options.sort = value == "size" ? SortOrder::size : value == "name" ? SortOrder::name : SortOrder::level;
      });
  command.add_flag("-q,--quiet", options.quiet, "Print only errors and the final line");
}

void addDomainOption(CLI::App& command, Options& options) {
  addChoiceOption(command, "--domain", {"clean", "prepare"},
                  "Which data: clean (tool caches and build artefacts, the default) "
                  "or prepare (applications and their leftovers)",
                  [&options](const std::string& value) { options.domain = value; });
}

// spill: where the words after the list go (the command's own words).
void addOnlyOption(CLI::App& command, Options& options, std::vector<std::string>* spill) {
  addListOption(
      command, "--only", "Only these families, comma separated (xcode, js, docker, ...); see 'vorn detect'",
      [&options](const std::vector<std::string>& words) {
        if (!options.only) options.only.emplace();
        for (const auto& word : words) {
          for (const std::string_view name : splitDroppingEmpty(word, ',')) options.only->emplace_back(name);
        }
      },
      spill);
}

// --platform: whose folders the clean domain looks in.
void addPlatformOption(CLI::App& command, Options& options) {
  addChoiceOption(command, "--platform",
                  {std::string(rawValue(RegistryPlatform::macos)), std::string(rawValue(RegistryPlatform::linux))},
                  fmt::format("Whose folders to look in for tool caches: macos or linux (default: this machine's, {}); "
                              "macos reads a Mac home folder, say from a mounted disk, given as HOME",
                              rawValue(currentPlatform())),
                  [&options](const std::string& raw) {
                    if (const auto platform = registryPlatformFromRaw(raw)) options.platform = *platform;
                  });
}

// -j/--json, with what it prints instead.
void addJsonOption(CLI::App& command, Options& options, std::string_view what) {
  command.add_flag("-j,--json", options.json, std::string(what));
}

// The options that choose what a scan looks at: --domain, --only, --platform.
// spill takes the command's own words that follow an --only list (its PATHs
// or ids); without it such a word is a usage error.
void addScanChoiceOptions(CLI::App& command, Options& options, std::vector<std::string>* spill) {
  addDomainOption(command, options);
  addOnlyOption(command, options, spill);
  addPlatformOption(command, options);
}

void scanOptions(CLI::App& command, Options& options) {
  addRunOptions(command, options.run, RootsAs::arguments, Listing::yes);
  addScanChoiceOptions(command, options, &options.run.roots);
  addJsonOption(command, options, "Print the scan plan as JSON (targets largest first) instead of the table");
  command.add_flag("--paths", options.paths,
                   "Show each target's paths with their sizes; with --json, add them to each target as \"paths\"");
}

void showOptions(CLI::App& command, Options& options) {
  addScanChoiceOptions(command, options, &options.showIds);
  // Not required of CLI11: the words after an --only list are ids too.
  command.add_option("ids", options.showIds, "The ids of the targets to explain, as 'vorn scan' shows them")
      ->type_name("ID...");
  addRunOptions(command, options.run, RootsAs::option, Listing::no);
}

void cleanOptions(CLI::App& command, Options& options) {
  addRunOptions(command, options.run, RootsAs::arguments, Listing::yes);
  addScanChoiceOptions(command, options, &options.run.roots);
  addListOption(
      command, "--ids",
      "Remove exactly these targets (ids as 'vorn scan' shows them, comma separated; may be repeated) "
      "instead of the preselected ones",
      [&options](const std::vector<std::string>& ids) {
        if (!options.ids) options.ids.emplace();
        options.ids->insert(options.ids->end(), ids.begin(), ids.end());
      },
      &options.run.roots);
  command
      .add_option_function<std::string>(
          "--until-free",
          [&options](const std::string& goal) {
            if (!FreeSpaceGoal::parse(goal)) {
              usageError(fmt::format(
                  "--until-free takes a size such as 20GiB or 500MB, or a share such as 15%, not \"{}\"", goal));
            }
            options.untilFree = goal;
          },
          "Take preselected targets, safest first, until the file system holding the home folder has this much "
          "free: a size (20GiB, 500MB) or a share of it (15%); nothing when it has already. Not with --ids")
      ->excludes("--ids")
      ->option_text("GOAL");
  command.add_flag("-n,--dry-run", options.dryRun, "Report what would be removed; remove nothing");
  command.add_flag("--force", options.force, "Remove even while the tools that own the data are running");
  command.add_flag("-y,--yes", options.yes, "Remove without asking (needed when standard input is not a terminal)");
  addJsonOption(command, options, "Print the execution report as JSON");
}

void detectOptions(CLI::App& command, Options& options) {
  addPlatformOption(command, options);
  addJsonOption(command, options, "Print the families as a JSON array of their names");
}

void configOptions(CLI::App& command, Options& options) {
  command.add_flag("-j,--json", options.json, "Print the file's location and content as JSON");
  command.require_subcommand(0, 1);
  for (const ConfigSetter& s : configSetters()) {
    CLI::App* sub = command.add_subcommand(s.name, s.help);
    // --json may follow the setter's words.
    sub->fallthrough();
    sub->preparse_callback([&options, name = std::string(s.name)](std::size_t) { options.configAction = name; });
    if (s.value == nullptr) continue;
    // The number of words is checked with the setter, to say in its own words what it takes.
    sub->add_option(s.value, options.configValues, s.valueHelp)->type_name(s.valueType);
  }
}

void historyOptions(CLI::App& command, Options& options) {
  command
      .add_option_function<std::string>(
          "--since",
          [&options](const std::string& value) {
            const auto days = wholeNumber(value, 1);
            if (!days) usageError(fmt::format("--since takes a whole number of days from 1, not \"{}\"", value));
            // Beyond a million days every run is in anyway.
            options.sinceDays = static_cast<int>(std::min<std::int64_t>(*days, 1'000'000));
          },
          "Only the last DAYS days")
      ->option_text("DAYS");
  command.add_flag("-j,--json", options.json, "Print the history as JSON");
}

void scheduleOptions(CLI::App& command, Options& options) {
  command.require_subcommand(1);
  CLI::App* on = command.add_subcommand("enable", "Run 'vorn clean --yes --until-free GOAL' daily or weekly");
  on->preparse_callback([&options](std::size_t) { options.scheduleAction = "enable"; });
  CLI::Option* daily = on->add_flag_callback(
      "--daily", [] {}, "Every day (the default)");
  on->add_flag("--weekly", options.weekly, "Every week")->excludes(daily);
  on->add_option_function<std::string>(
        "--until-free", [&options](const std::string& goal) { options.untilFree = goal; },
        "The free space to keep: a size (20GiB) or a share of the file system (15%); default: the one saved before, "
        "else 15%")
      ->check(
          [](const std::string& goal) {
            return FreeSpaceGoal::parse(goal) ? std::string() : fmt::format("\"{}\" is no free-space goal", goal);
          },
          "GOAL")
      ->type_name("GOAL");
  CLI::App* off = command.add_subcommand("disable", "Stop the scheduled runs and remove the files that set them up");
  off->preparse_callback([&options](std::size_t) { options.scheduleAction = "disable"; });
  CLI::App* show = command.add_subcommand("status", "Show whether runs are scheduled, the next and the last");
  show->preparse_callback([&options](std::size_t) { options.scheduleAction = "status"; });
  show->add_flag("--json", options.json, "Print the state as JSON");
}

void interactiveOptions(CLI::App& command, Options& options) {
  addRootOptions(command, options.run, RootsAs::arguments);
  addScanChoiceOptions(command, options, &options.run.roots);
  command.add_flag("--dry-run", options.dryRun, "Go through the whole flow but remove nothing");
}

// One subcommand: its name, its one-line help, the options it registers and
// what it does, and a short name it also answers to. The program is this
// table plus the parsing around it.
struct Command {
  std::string_view name;
  std::string_view help;
  void (*addOptions)(CLI::App& command, Options& options);
  int (*run)(const Options& options, const Terminal& terminal);
  std::string_view alias = {};
};

// The commands, in the order help lists them.
constexpr Command kCommands[] = {
    {"scan", "Show what can be reclaimed, grouped by family", scanOptions, scanCommand},
    {"show", "Explain targets: their paths with sizes, why they were found and preselected, what would stop them",
     showOptions, showCommand},
    {"clean", "Remove the preselected targets, or those --ids names, after a confirmation", cleanOptions, cleanCommand},
    {"detect", "List the families of reclaimable data found on this machine", detectOptions, detectCommand},
    {"config",
     "Show where the configuration file is and what it holds, or change it: add-root, remove-root, exclude, "
     "include, set, enable, disable, reset",
     configOptions, configCommand},
    {"history", "Show past clean runs, what they freed and what grows back fastest", historyOptions, historyCommand},
    {"schedule", "Run a clean with a free-space goal daily or weekly: enable, disable, status", scheduleOptions,
     scheduleCommand},
    {"interactive", "Look, choose and remove on one full screen (also what 'vorn' alone starts on a terminal)",
     interactiveOptions, interactiveCommand, "i"},
};

std::span<const Command> commands() { return kCommands; }

// The completion command lives here rather than in the command table: it
// describes the parsed command tree itself.
constexpr std::string_view completionName = "completion";

bool isCommandName(std::string_view name) {
  return name == completionName || std::ranges::any_of(commands(), [&](const Command& c) {
           return c.name == name || (!c.alias.empty() && c.alias == name);
         });
}

std::string commandNames() {
  std::vector<std::string_view> names;
  for (const Command& c : commands()) names.push_back(c.name);
  names.push_back(completionName);
  return fmt::format("{}", fmt::join(names, ", "));
}

// The option of command named by the start of text ("--sort: ..."), if any.
const CLI::Option* optionNamedIn(const CLI::App& command, std::string_view text) {
  const auto end = text.find_first_of(": ");
  const std::string name(text.substr(0, end));
  if (name.empty()) return nullptr;
  return command.get_option_no_throw(name);
}

// What a value of option looks like in help ("size|name|level", "DAYS").
std::string valueText(const CLI::Option& option) {
  return option.get_option_text().empty() ? option.get_type_name() : option.get_option_text();
}

// CLI11's parse errors in plain words, each naming the option or word it is
// about and what is accepted.
std::string plainError(const CLI::ParseError& error, const CLI::App& command, const std::string& title) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // A word a command cannot place goes back to the command above it.
    std::vector<std::string> extras = command.remaining();
    if (extras.empty() && command.get_parent() != nullptr) extras = command.get_parent()->remaining();
    if (extras.empty()) return what;
    const std::string& first = extras.front();
    if (!first.starts_with('-')) return fmt::format("'{}' takes no word \"{}\" here", title, escapeForTerminal(first));
    std::vector<std::string> names;
    std::string nearest;
    for (const CLI::Option* option : command.get_options()) {
      for (const auto& l : option->get_lnames()) names.push_back("--" + l);
      for (const auto& sn : option->get_snames()) names.push_back("-" + sn);
    }
    const std::string typed = first.substr(0, first.find('='));
    for (const auto& name : names) {
      if (name.size() > 2 && editDistance(typed, name) <= 2 &&
          (nearest.empty() || editDistance(typed, name) < editDistance(typed, nearest)))
        nearest = name;
    }
    return fmt::format("'{}' has no option \"{}\"{}", title, escapeForTerminal(typed),
                       nearest.empty() ? std::string() : fmt::format(" (did you mean {}?)", nearest));
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    if (const CLI::Option* option = optionNamedIn(command, what)) {
      return fmt::format("{} needs a value: {}", option->get_name(), valueText(*option));
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    if (const CLI::Option* option = optionNamedIn(command, what)) {
      return fmt::format("'{}' needs {}", title, valueText(*option));
    }
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    const auto at = what.find(" excludes ");
    if (at != std::string::npos) {
      return fmt::format("{} and {} cannot be combined", what.substr(0, at), what.substr(at + 10));
    }
  }
  return what;
}

// The command tree as the parser holds it, for the completion scripts.
std::vector<DeclaredCommand> declaredCommands(const CLI::App& app) {
  std::vector<DeclaredCommand> out;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    DeclaredCommand command{sub->get_name(), sub->get_aliases(), sub->get_description(), {}, declaredCommands(*sub)};
    for (const CLI::Option* option : sub->get_options()) {
      const auto first = [](const std::vector<std::string>& names) {
        return names.empty() ? std::string() : names.front();
      };
      command.options.push_back({option->get_name(), first(option->get_lnames()), first(option->get_snames()),
                                 option->get_positional(), option->get_expected_min() > 0, option->get_description(),
                                 option->get_option_text(), option->get_type_name()});
    }
    out.push_back(std::move(command));
  }
  return out;
}

}  // namespace

int run(int argc, char** argv) {
  CLI::App app{"Finds the disk space that software development leaves behind and removes what you choose.", "vorn"};
  app.set_version_flag("--version", fmt::format("vorn {}", VORNKit::version), "Print the version and exit");
  app.require_subcommand(1);
  app.footer(
      "Without a command, on a terminal: the full-screen picker ('vorn interactive').\n"
      "Exit status: 0 on success, 1 when a clean run recorded errors (a failed command, a target that could not\n"
      "be removed in full) or the output could not be written, 2 for usage errors and refusals; 130, 143 or 129\n"
      "when SIGINT, SIGTERM or SIGHUP stopped a clean (its report is still printed).\n"
      "Folders come from HOME and TMPDIR, tools from PATH; the settings from ~/.config/vorn/config.json.\n");

  Options options;
  std::vector<std::pair<CLI::App*, const Command*>> subcommands;
  for (const Command& command : commands()) {
    CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.help));
    if (!command.alias.empty()) sub->alias(std::string(command.alias));
    command.addOptions(*sub, options);
    subcommands.emplace_back(sub, &command);
  }
  std::string shellName;
  CLI::App* completion = app.add_subcommand(std::string(completionName),
                                            "Print a completion script for bash, zsh or fish (see the manual)");
  completion
      ->add_option_function<std::string>(
          "shell",
          [&shellName](const std::string& name) {
            if (!shellFromName(name)) usageError(fmt::format("the shell is bash, zsh or fish, not \"{}\"", name));
            shellName = name;
          },
          "The shell: bash, zsh or fish")
      ->required()
      ->option_text("bash|zsh|fish");

  // On a terminal, `vorn` alone is the picker; elsewhere it is a mistake.
  if (const Terminal terminal = Terminal::detect(); argc < 2 && terminal.inputIsTerminal && terminal.outputIsTerminal) {
    return interactiveCommand(options, terminal);
  }
  // Plain words for the two mistakes CLI11 would describe in its own terms.
  if (argc < 2) {
    printError(fmt::format("a command is needed: {} (see 'vorn --help')", commandNames()));
    return kRefused;
  }
  if (const std::string_view first = argv[1]; !first.starts_with('-') && !isCommandName(first)) {
    printError(fmt::format("unknown command \"{}\"; the commands are {} (see 'vorn --help')", first, commandNames()));
    return kRefused;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version are "errors" with status 0; CLI11 prints them itself.
    if (e.get_exit_code() == 0) return app.exit(e);
    if (!completion->parsed() &&
        std::ranges::none_of(subcommands, [](const auto& entry) { return entry.first->parsed(); })) {
      printError(fmt::format("a command is needed: {} (see 'vorn --help')", commandNames()));
      return kRefused;
    }
    const std::string_view first = argv[1];
    const CLI::App* command = &app;
    if (completion->parsed()) command = completion;
    for (const auto& entry : subcommands) {
      if (entry.first->parsed()) command = entry.first;
    }
    const std::string title = command == &app ? "vorn" : "vorn " + command->get_name();
    printError(fmt::format("{} (see 'vorn {}--help')", plainError(e, *command, title),
                           first.starts_with('-') ? "" : fmt::format("{} ", first)));
    return kRefused;
  }

  if (completion->parsed()) {
    const std::string script = completionScript(declaredCommands(app), *shellFromName(shellName));
    return std::fwrite(script.data(), 1, script.size(), stdout) == script.size() && std::fflush(stdout) == 0
               ? kSuccess
               : kCleanErrors;
  }

  int status = kRefused;
  try {
    for (const auto& [sub, command] : subcommands) {
      if (sub->parsed()) status = command->run(options, Terminal::detect());
    }
  } catch (const std::exception& e) {
    printError(fmt::format("unexpected failure: {}", e.what()));
    return kCleanErrors;
  }
  // Output that never arrived is a failure, whatever the command did.
  if (const int error = outputError(); error != 0) {
    printError(fmt::format("could not write the output: {}", std::strerror(error)));
    return kCleanErrors;
  }
  return status;
}

}  // namespace vorn::cli
