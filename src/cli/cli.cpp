#include "cli.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <CLI/CLI.hpp>

#include "command_support.hpp"
#include "commands.hpp"
#include "completion.hpp"
#include "interactive_command.hpp"
#include "run_options.hpp"
#include "util/text.hpp"
#include "util/version.hpp"

namespace vorn::cli {
namespace {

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
    const std::string script = completionScript(app, *shellFromName(shellName));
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
