#include "completion.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "model/family.hpp"
#include "util/text.hpp"

namespace vorn::cli {
namespace {

// What the word after an option (or a positional word) can be.
enum class ValueKind { none, free, fixed, families, ids, folders, paths, setting };

struct OptionInfo {
  std::string name;       // "--domain", or the positional's name
  std::string shortName;  // "-q", or empty
  bool positional = false;
  std::string help;
  ValueKind kind = ValueKind::none;
  std::vector<std::string> choices;  // for ValueKind::fixed
};

struct CommandInfo {
  std::string name;
  std::string help;
  std::vector<OptionInfo> options;
  std::vector<CommandInfo> subcommands;  // `vorn config add-root`, `vorn schedule enable`, ...
};

// The names `vorn config set` takes, and the levels its defaultLevel takes.
constexpr std::string_view settingNames = "keepRecentDays defaultLevel";
constexpr std::string_view levelNames = "safe moderate aggressive";

// Each family once: its own name, and the aliases that are not the same
// name in another letter case (--only takes any case, so "devmisc" beside
// "devMisc" would only be noise).
std::vector<std::string> familyNames() {
  std::vector<std::string> names;
  std::vector<std::string> lowered;
  const auto add = [&](std::string_view name) {
    std::string lower = lowercaseUnicode(name);
    if (std::ranges::find(lowered, lower) != lowered.end()) return;
    lowered.push_back(std::move(lower));
    names.emplace_back(name);
  };
  for (const Family family : allFamilies()) add(rawValue(family));
  for (const auto& [alias, family] : familyAliases()) add(alias);
  return names;
}

OptionInfo describe(const DeclaredOption& option) {
  OptionInfo info;
  info.positional = option.positional && option.longName.empty() && option.shortName.empty();
  info.name = info.positional ? option.name : "--" + option.longName;
  if (!option.shortName.empty()) info.shortName = "-" + option.shortName;
  info.help = option.help;
  if (!option.takesValue && !info.positional) return info;
  info.kind = ValueKind::free;
  // A value shown as "a|b|c" is one of those words; "PATH" names a folder.
  const std::string& shown = option.valueText;
  if (shown.find('|') != std::string::npos && shown.find(' ') == std::string::npos) {
    info.kind = ValueKind::fixed;
    for (const auto piece : splitDroppingEmpty(shown, '|')) info.choices.emplace_back(piece);
  } else if (shown == "PATH" || shown == "PATH...") {
    info.kind = ValueKind::folders;
  } else if (info.name == "--only" || info.name == "families") {
    info.kind = ValueKind::families;
  } else if (info.positional && option.typeName == "FOLDER") {
    info.kind = ValueKind::folders;
  } else if (info.positional && option.typeName == "PATH") {
    info.kind = ValueKind::paths;
  } else if (info.name == "setting") {
    info.kind = ValueKind::setting;
  } else if (info.name == "--ids" || info.name == "ids" || info.name == "id") {
    info.kind = ValueKind::ids;
  }
  return info;
}

CommandInfo describeCommand(const DeclaredCommand& sub) {
  CommandInfo command{sub.name, sub.help, {}, {}};
  for (const DeclaredOption& option : sub.options) {
    if (option.longName.empty() && !option.positional) continue;
    if (option.longName == "help") continue;
    command.options.push_back(describe(option));
  }
  for (const DeclaredCommand& inner : sub.subcommands) command.subcommands.push_back(describeCommand(inner));
  return command;
}

std::vector<CommandInfo> commandTree(const std::vector<DeclaredCommand>& declared) {
  std::vector<CommandInfo> out;
  for (const DeclaredCommand& sub : declared) {
    CommandInfo command = describeCommand(sub);
    // A short name completes as the command it stands for.
    for (const std::string& alias : sub.aliases) {
      CommandInfo shortName = command;
      shortName.name = alias;
      out.push_back(std::move(shortName));
    }
    out.push_back(std::move(command));
  }
  return out;
}

// Extracts the ids from the scan-plan document without a JSON tool: each
// target's "id" member sits on a line of its own in the pretty-printed output.
constexpr std::string_view idsPipeline =
    R"sh(command vorn scan --json 2>/dev/null | sed -n 's/^ *"id": *"\([^"]*\)".*/\1/p')sh";

// The lines that complete the words of one command (or of one of its
// subcommands), each starting with indent: option values, then the words offered.
std::string bashBody(const CommandInfo& command, const std::string& indent) {
  std::string words = "--help";
  std::string valueCases;
  std::string positional;
  for (const auto& option : command.options) {
    std::string completeValue;
    switch (option.kind) {
      case ValueKind::none:
        break;
      case ValueKind::free:
      case ValueKind::setting:
        completeValue = "return";
        break;
      case ValueKind::fixed:
        completeValue = fmt::format("COMPREPLY=($(compgen -W {} -- \"$cur\")); return",
                                    singleQuoted(fmt::format("{}", fmt::join(option.choices, " "))));
        break;
      case ValueKind::families:
        completeValue = "_vorn_list \"$(_vorn_families)\"; return";
        break;
      case ValueKind::ids:
        completeValue = option.positional ? "" : "_vorn_list \"$(_vorn_ids)\"; return";
        break;
      case ValueKind::folders:
        completeValue = "COMPREPLY=($(compgen -d -- \"$cur\")); return";
        break;
      case ValueKind::paths:
        completeValue = "COMPREPLY=($(compgen -f -- \"$cur\")); return";
        break;
    }
    if (option.positional) {
      if (option.kind == ValueKind::ids) positional = "words=\"$(_vorn_ids)\"";
      if (option.kind == ValueKind::fixed) positional = fmt::format("words=\"{}\"", fmt::join(option.choices, " "));
      if (option.kind == ValueKind::folders || option.kind == ValueKind::paths || option.kind == ValueKind::families) {
        positional = "{ " + completeValue + "; }";
      }
      if (option.kind == ValueKind::setting) {
        positional = fmt::format("case $prev in {}) words=\"{}\" ;; defaultLevel) words=\"{}\" ;; *) return ;; esac",
                                 command.name, settingNames, levelNames);
      }
      continue;
    }
    // Long names only are offered; a short one still takes its value below.
    words += " " + option.name;
    if (!completeValue.empty()) {
      const std::string names = option.shortName.empty() ? option.name : option.shortName + "|" + option.name;
      valueCases += fmt::format("{}  {}) {} ;;\n", indent, names, completeValue);
    }
  }
  for (const auto& sub : command.subcommands) words += " " + sub.name;
  std::string out;
  if (!valueCases.empty()) out += fmt::format("{}case $prev in\n{}{}esac\n", indent, valueCases, indent);
  out += fmt::format("{}words=\"{}\"\n", indent, words);
  if (!positional.empty()) out += fmt::format("{}[[ $cur == -* ]] || {}\n", indent, positional);
  return out;
}

std::string bashScript(const std::vector<CommandInfo>& tree) {
  std::string commandWords;
  for (const auto& command : tree) commandWords += command.name + " ";
  commandWords += "--help --version";

  std::string cases;
  for (const auto& command : tree) {
    cases += fmt::format("    {})\n", command.name);
    if (command.subcommands.empty()) {
      cases += bashBody(command, "      ");
    } else {
      cases += "      case $sub in\n        '')\n" + bashBody(command, "          ") + "          ;;\n";
      for (const auto& sub : command.subcommands) {
        cases += fmt::format("        {})\n", sub.name) + bashBody(sub, "          ") + "          ;;\n";
      }
      cases += "      esac\n";
    }
    cases += "      ;;\n";
  }

  return fmt::format(R"sh(# bash completion for vorn; generated by 'vorn completion bash'

_vorn_ids() {{
  {ids}
}}

_vorn_families() {{
  printf '%s\n' {families}
}}

# Completes the piece of a comma-separated list after its last comma, in any
# letter case (vorn takes family names in any case).
_vorn_list() {{
  local head= piece=$cur word
  if [[ $cur == *,* ]]; then
    head=${{cur%,*}},
    piece=${{cur##*,}}
  fi
  COMPREPLY=()
  for word in $1; do
    [[ ${{word,,}} == "${{piece,,}}"* ]] && COMPREPLY+=("$head$word")
  done
}}

_vorn() {{
  local cur=${{COMP_WORDS[COMP_CWORD]}} prev= cmd= sub= words= i
  (( COMP_CWORD > 0 )) && prev=${{COMP_WORDS[COMP_CWORD-1]}}
  # The command, and the word after it (a subcommand, for those that have them).
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${{COMP_WORDS[i]}} in
      -*) ;;
      *) if [[ -z $cmd ]]; then cmd=${{COMP_WORDS[i]}}; elif [[ -z $sub ]]; then sub=${{COMP_WORDS[i]}}; fi ;;
    esac
  done
  case $cmd in
    '')
      words="{commands}"
      ;;
{cases}  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}}

complete -F _vorn vorn
)sh",
                     fmt::arg("ids", idsPipeline), fmt::arg("families", fmt::join(familyNames(), " ")),
                     fmt::arg("commands", commandWords), fmt::arg("cases", cases));
}

// zsh's _arguments reads ':' and brackets inside a description as syntax.
std::string zshDescription(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '[') {
      out += '(';
    } else if (c == ']') {
      out += ')';
    } else if (c == ':') {
      out += "\\:";
    } else {
      out += c;
    }
  }
  return out;
}

// The _arguments specs of one command's options and positional words.
std::string zshSpecs(const CommandInfo& command, const std::string& indent) {
  std::string specs = " \\\n" + indent + "'(- *)'{-h,--help}'[Print help]'";
  for (const auto& option : command.options) {
    std::string action;
    switch (option.kind) {
      case ValueKind::none:
        break;
      case ValueKind::free:
        action = ":value: ";
        break;
      case ValueKind::fixed:
        action = fmt::format(":{}:({})", option.name, fmt::join(option.choices, " "));
        break;
      case ValueKind::families:
        action = ":families:_vorn_families";
        break;
      case ValueKind::ids:
        action = option.positional ? ":target id:_vorn_id_words" : ":target ids:_vorn_id_list";
        break;
      case ValueKind::folders:
        action = ":folder:_files -/";
        break;
      case ValueKind::paths:
        action = ":path:_files";
        break;
      case ValueKind::setting:
        break;
    }
    if (option.kind == ValueKind::setting) {
      specs += " \\\n" + indent + singleQuoted(fmt::format("1:setting:({})", settingNames)) + " \\\n" + indent +
               singleQuoted("2:value: ");
    } else if (option.positional) {
      specs += " \\\n" + indent + singleQuoted("*" + action);
    } else if (!option.shortName.empty()) {
      specs += fmt::format(" \\\n{}'({} {})'{{{},{}}}{}", indent, option.shortName, option.name, option.shortName,
                           option.name, singleQuoted("[" + zshDescription(option.help) + "]" + action));
    } else {
      specs += " \\\n" + indent + singleQuoted(option.name + "[" + zshDescription(option.help) + "]" + action);
    }
  }
  return specs;
}

std::string zshScript(const std::vector<CommandInfo>& tree) {
  std::string commandList;
  std::string cases;
  for (const auto& command : tree) {
    commandList += "    " + singleQuoted(command.name + ":" + zshDescription(command.help)) + "\n";
    if (command.subcommands.empty()) {
      cases += fmt::format("        {})\n          _arguments{} ;;\n", command.name, zshSpecs(command, "        "));
      continue;
    }
    // The subcommand is the first word after the command; its own words follow.
    std::string names;
    for (const auto& sub : command.subcommands) {
      names += fmt::format(" {}\\:{}", sub.name, singleQuoted(zshDescription(sub.help)).substr(0));
    }
    std::vector<std::string> plain;
    for (const auto& sub : command.subcommands) plain.push_back(sub.name);
    cases += fmt::format(
        "        {})\n          _arguments -C{} \\\n            {} \\\n            '*:: :->sub' && return\n",
        command.name, zshSpecs({command.name, command.help, command.options, {}}, "            "),
        singleQuoted(fmt::format("1:{} command:({})", command.name, fmt::join(plain, " "))));
    cases += "          case $line[1] in\n";
    for (const auto& sub : command.subcommands) {
      cases +=
          fmt::format("            {})\n              _arguments{} ;;\n", sub.name, zshSpecs(sub, "                "));
    }
    cases += "          esac ;;\n";
  }

  return fmt::format(R"sh(#compdef vorn
# zsh completion for vorn; generated by 'vorn completion zsh'

_vorn_scan_ids() {{
  {ids}
}}

_vorn_id_list() {{
  local -a ids
  ids=(${{(f)"$(_vorn_scan_ids)"}})
  (( $#ids )) && _values -s , 'target id' $ids
}}

_vorn_id_words() {{
  local -a ids
  ids=(${{(f)"$(_vorn_scan_ids)"}})
  compadd -a ids
}}

_vorn_families() {{
  _values -s , 'family' {families}
}}

_vorn() {{
  local curcontext=$curcontext state line
  local -a commands
  commands=(
{commands}  )
  _arguments -C \
    '(- *)'{{-h,--help}}'[Print help]' \
    '(- *)--version[Print the version]' \
    '1: :->command' \
    '*:: :->args'
  case $state in
    command)
      _describe -t commands 'vorn command' commands
      ;;
    args)
      case $line[1] in
{cases}      esac
      ;;
  esac
}}

_vorn "$@"
)sh",
                     fmt::arg("ids", idsPipeline), fmt::arg("families", fmt::join(familyNames(), " ")),
                     fmt::arg("commands", commandList), fmt::arg("cases", cases));
}

// The complete lines of one command's options and positional words, under
// the condition when (a fish command line).
std::string fishLines(const CommandInfo& command, const std::string& when) {
  std::string lines;
  for (const auto& option : command.options) {
    std::string values;
    switch (option.kind) {
      case ValueKind::none:
        break;
      case ValueKind::free:
        values = " -x";
        break;
      case ValueKind::fixed:
        values = " -x -a " + singleQuoted(fmt::format("{}", fmt::join(option.choices, " ")));
        break;
      case ValueKind::families:
        values = option.positional ? " -x -a '(__vorn_families)'" : " -x -a '(__fish_complete_list , __vorn_families)'";
        break;
      case ValueKind::ids:
        values = option.positional ? " -x -a '(__vorn_ids)'" : " -x -a '(__fish_complete_list , __vorn_ids)'";
        break;
      case ValueKind::folders:
        values = " -x -a '(__fish_complete_directories (commandline -ct))'";
        break;
      case ValueKind::paths:
        values = " -r -F";
        break;
      case ValueKind::setting:
        values = " -x -a " + singleQuoted(settingNames);
        lines += fmt::format("complete -c vorn -n {} -x -a {}\n",
                             singleQuoted(when + "; and __fish_seen_subcommand_from defaultLevel"),
                             singleQuoted(levelNames));
        break;
    }
    if (option.positional) {
      const std::string condition = option.kind == ValueKind::setting
                                        ? when + "; and not __fish_seen_subcommand_from " + std::string(settingNames)
                                        : when;
      lines += fmt::format("complete -c vorn -n {}{}\n", singleQuoted(condition), values);
    } else {
      const std::string shortFlag = option.shortName.empty() ? "" : " -s " + option.shortName.substr(1);
      lines += fmt::format("complete -c vorn -n {}{} -l {}{} -d {}\n", singleQuoted(when), shortFlag,
                           option.name.substr(2), values, singleQuoted(option.help));
    }
  }
  return lines;
}

std::string fishScript(const std::vector<CommandInfo>& tree) {
  std::string lines;
  for (const auto& command : tree) {
    lines += fmt::format("complete -c vorn -n __fish_use_subcommand -a {} -d {}\n", command.name,
                         singleQuoted(command.help));
  }
  for (const auto& command : tree) {
    const std::string when = "__fish_seen_subcommand_from " + command.name;
    lines += fishLines(command, when);
    std::vector<std::string> names;
    for (const auto& sub : command.subcommands) names.push_back(sub.name);
    const std::string noneYet = fmt::format("{}; and not __fish_seen_subcommand_from {}", when, fmt::join(names, " "));
    for (const auto& sub : command.subcommands) {
      lines +=
          fmt::format("complete -c vorn -n {} -a {} -d {}\n", singleQuoted(noneYet), sub.name, singleQuoted(sub.help));
      lines += fishLines(sub, when + "; and __fish_seen_subcommand_from " + sub.name);
    }
  }

  return fmt::format(R"sh(# fish completion for vorn; generated by 'vorn completion fish'

function __vorn_ids
    {ids}
end

function __vorn_families
    printf '%s\n' {families}
end

complete -c vorn -f
complete -c vorn -s h -l help -d 'Print help'
complete -c vorn -n __fish_use_subcommand -l version -d 'Print the version'
{lines})sh",
                     fmt::arg("ids", idsPipeline), fmt::arg("families", fmt::join(familyNames(), " ")),
                     fmt::arg("lines", lines));
}

}  // namespace

std::optional<Shell> shellFromName(std::string_view name) {
  if (name == "bash") return Shell::bash;
  if (name == "zsh") return Shell::zsh;
  if (name == "fish") return Shell::fish;
  return std::nullopt;
}

std::string completionScript(const std::vector<DeclaredCommand>& declared, Shell shell) {
  const auto tree = commandTree(declared);
  switch (shell) {
    case Shell::bash:
      return bashScript(tree);
    case Shell::zsh:
      return zshScript(tree);
    case Shell::fish:
      return fishScript(tree);
  }
  return {};
}

}  // namespace vorn::cli
