#include <string>
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "prepare/old_toolchain_detector.hpp"
#include "util/text.hpp"

// A virtual environment's pyvenv.cfg names its Python by "home"; whatever the
// file holds, every home read is an absolute path written in it, and a home
// line appended at the end is always read, so the version it names is kept.
VORN_FUZZ_TARGET(pyvenv_cfg) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto homes = vorn::OldToolchainDetector::virtualEnvironmentHomes(text);
  for (const auto& home : homes) {
    if (!home.is_absolute() || text.find(home.native()) == std::string_view::npos) __builtin_trap();
  }
  const std::string more = std::string(text) + "\nhome = /home/ana/.pyenv/versions/3.11.7/bin\n";
  const auto again = vorn::OldToolchainDetector::virtualEnvironmentHomes(more);
  if (again.empty() || again.back() != "/home/ana/.pyenv/versions/3.11.7/bin") __builtin_trap();
  return 0;
}
