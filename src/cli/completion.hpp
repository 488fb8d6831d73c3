#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::cli {

enum class Shell { bash, zsh, fish };

// One option or positional word as the parser declares it.
struct DeclaredOption {
  std::string name;         // the parser's own name for it
  std::string longName;     // "domain" for --domain, or empty
  std::string shortName;    // "q" for -q, or empty
  bool positional = false;  // whether it also takes words without a name
  bool takesValue = false;  // whether at least one word follows it
  std::string help;
  std::string valueText;  // its value as help shows it ("a|b|c", "PATH"), or empty
  std::string typeName;   // the parser's name of its value type ("FOLDER")
};

// One command as the parser declares it, with the commands below it.
struct DeclaredCommand {
  std::string name;
  std::vector<std::string> aliases;
  std::string help;
  std::vector<DeclaredOption> options;
  std::vector<DeclaredCommand> subcommands;
};

std::optional<Shell> shellFromName(std::string_view name);

// A completion script for `shell`, generated from the declared command tree, so
// the scripts can never list a command or an option the program lacks.
// Values are completed where the program knows them: --domain, --platform,
// --only (family names, after each comma) and the shell of `completion`; target
// ids (--ids, the ids of `show`) come from `vorn scan --json` when asked.
std::string completionScript(const std::vector<DeclaredCommand>& tree, Shell shell);

}  // namespace vorn::cli
