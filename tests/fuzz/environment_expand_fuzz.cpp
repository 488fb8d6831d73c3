#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "model/environment.hpp"

// Expansion of any text gives nothing or a path that is absolute, and a
// relative entry always lands inside the home folder.
VORN_FUZZ_TARGET(environment_expand) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path home = "/home/fuzz";
  const auto expanded = vorn::Environment::expand(raw, home);
  if (!expanded) return 0;
  if (!expanded->is_absolute()) __builtin_trap();
  if (raw.find('/') == std::string_view::npos && !expanded->native().starts_with(home.native())) __builtin_trap();
  return 0;
}
