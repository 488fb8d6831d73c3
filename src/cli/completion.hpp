#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace vorn::cli {

enum class Shell { bash, zsh, fish };

std::optional<Shell> shellFromName(std::string_view name);

// A completion script for `shell`, generated from the parsed command tree, so
// the scripts can never list a command or an option the program lacks.
// Values are completed where the program knows them: --domain, --platform,
// --only (family names, after each comma) and the shell of `completion`; target
// ids (--ids, the ids of `show`) come from `vorn scan --json` when asked.
std::string completionScript(const CLI::App& app, Shell shell);

}  // namespace vorn::cli
