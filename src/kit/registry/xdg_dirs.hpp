#pragma once

#include <optional>
#include <string>

namespace vorn {

// The XDG base-folder variables, which move what tools keep in ~/.cache,
// ~/.config, ~/.local/share and ~/.local/state on Linux. Values as the
// environment holds them, absent when unset or empty; whether one is used is
// decided where the folders are built (only absolute folders inside the home
// folder are).
struct XdgDirs {
  std::optional<std::string> cacheHome;   // XDG_CACHE_HOME
  std::optional<std::string> configHome;  // XDG_CONFIG_HOME
  std::optional<std::string> dataHome;    // XDG_DATA_HOME
  std::optional<std::string> stateHome;   // XDG_STATE_HOME

  // The variables of this process, read on every call.
  static XdgDirs fromEnvironment();
};

}  // namespace vorn
