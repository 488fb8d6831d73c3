#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.hpp"
#include "prepare/sandbox_probe.hpp"
#include "util/text.hpp"

// A process's control groups (the input after its first line, which names the
// application) never crash the reader; the answer does not depend on the order
// of the lines; a "yes" is backed by a unit of that application in a path;
// and a line naming the application's scope always makes it "yes".
VORN_FUZZ_TARGET(proc_cgroup) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\n');
  const std::string_view app = input.substr(0, cut);
  const std::string_view cgroups = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const bool named = vorn::LiveSandboxProbe::controlGroupsName(cgroups, app);

  std::string reversed;
  const auto lines = vorn::splitDroppingEmpty(cgroups, '\n');
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed.append(*it).push_back('\n');
  if (vorn::LiveSandboxProbe::controlGroupsName(reversed, app) != named) __builtin_trap();
  if (named && cgroups.find("snap." + std::string(app) + ".") == std::string_view::npos &&
      cgroups.find("app-flatpak-" + std::string(app) + "-") == std::string_view::npos) {
    __builtin_trap();
  }
  if (!app.empty() && app.find('/') == std::string_view::npos && app.find('\n') == std::string_view::npos) {
    const std::string scope =
        std::string(cgroups) + "\n0::/user.slice/user-1000.slice/app-flatpak-" + std::string(app) + "-4242.scope\n";
    if (!vorn::LiveSandboxProbe::controlGroupsName(scope, app)) __builtin_trap();
  }
  return 0;
}
