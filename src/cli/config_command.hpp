#pragma once

#include <cstddef>
#include <span>

#include "commands.hpp"

namespace vorn::cli {

// One setter of `vorn config` ("add-root", "set", ...), with the one
// positional it takes.
struct ConfigSetter {
  const char* name;
  const char* help;
  const char* value;  // the positional's name, or nothing
  const char* valueHelp;
  const char* valueType;
  std::size_t words;  // how many words it takes; 0: one or more
  const char* takes;  // those words, for the message that says they are missing
  const char* usage;
};

// The setters, in the order help lists them.
std::span<const ConfigSetter> configSetters();

// `vorn config`: shows the configuration file, or changes one setting and
// writes the file as the tray application does.
int configCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
