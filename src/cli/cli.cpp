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

#include "commands.hpp"
#include "completion.hpp"
#include "interactive_command.hpp"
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
  completion->add_option("shell", shellName, "The shell: bash, zsh or fish")
      ->required()
      ->check(CLI::IsMember({"bash", "zsh", "fish"}));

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
    printError(
        fmt::format("{} (see 'vorn {}--help')", e.what(), first.starts_with('-') ? "" : fmt::format("{} ", first)));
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
