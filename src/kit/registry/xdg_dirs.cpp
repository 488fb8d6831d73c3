#include "registry/xdg_dirs.hpp"

#include <cstdlib>

namespace vorn {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

XdgDirs XdgDirs::fromEnvironment() {
  return {variable("XDG_CACHE_HOME"), variable("XDG_CONFIG_HOME"), variable("XDG_DATA_HOME"),
          variable("XDG_STATE_HOME")};
}

}  // namespace vorn
