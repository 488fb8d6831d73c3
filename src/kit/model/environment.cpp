#include "model/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "model/config.hpp"
#include "model/normal_form.hpp"
#include "platform/path_search.hpp"
#include "util/text.hpp"

namespace vorn {

std::filesystem::path standardized(const std::filesystem::path& path) {
  auto s = path.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? std::filesystem::path(".") : std::filesystem::path(s);
}

std::filesystem::path Environment::currentHome() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

std::filesystem::path Environment::currentTmpDir() {
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') return tmp;
  return "/tmp";
}

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::filesystem::path defaultXdgRelative(XdgFolder folder) {
  switch (folder) {
    case XdgFolder::cache:
      return ".cache";
    case XdgFolder::config:
      return ".config";
    case XdgFolder::data:
      return ".local/share";
    case XdgFolder::state:
      return ".local/state";
  }
  return ".cache";
}

}  // namespace

XdgDirs XdgDirs::fromEnvironment() {
  return {variable("XDG_CACHE_HOME"), variable("XDG_CONFIG_HOME"), variable("XDG_DATA_HOME"),
          variable("XDG_STATE_HOME")};
}

const std::optional<std::string>& XdgDirs::of(XdgFolder folder) const {
  switch (folder) {
    case XdgFolder::cache:
      return cacheHome;
    case XdgFolder::config:
      return configHome;
    case XdgFolder::data:
      return dataHome;
    case XdgFolder::state:
      return stateHome;
  }
  return cacheHome;
}

std::filesystem::path Environment::xdgRelative(XdgFolder folder, const std::filesystem::path& home,
                                               const XdgDirs& xdg) {
  const auto& value = xdg.of(folder);
  if (!value || !std::filesystem::path(*value).is_absolute() || !home.is_absolute()) return defaultXdgRelative(folder);
  const auto base = normalForm(home).value_or(standardized(home));
  const auto rel = normalForm(*value).value_or(standardized(*value)).lexically_relative(base);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return defaultXdgRelative(folder);
  return rel;
}

std::filesystem::path Environment::xdgFolder(XdgFolder folder, const std::filesystem::path& home, const XdgDirs& xdg) {
  return home / xdgRelative(folder, home, xdg);
}

std::filesystem::path Environment::currentXdgFolder(XdgFolder folder) {
  return xdgFolder(folder, currentHome(), XdgDirs::fromEnvironment());
}

std::optional<std::filesystem::path> Environment::currentRuntimeFolder() {
  auto value = variable("XDG_RUNTIME_DIR");
  if (!value || !value->starts_with('/')) return std::nullopt;
  return std::filesystem::path(std::move(*value));
}

namespace {

// The folder as the file system resolves it, when it is an absolute path;
// a relative one is left as written (it names no folder of its own).
std::filesystem::path resolvedFolder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return folder;
  return normalForm(folder).value_or(folder);
}

}  // namespace

Environment Environment::resolved() const {
  Environment env = *this;
  env.home = resolvedFolder(home);
  env.tmpDir = resolvedFolder(tmpDir);
  if (flutterBinCache) env.flutterBinCache = resolvedFolder(*flutterBinCache);
  return env;
}

std::filesystem::path Environment::stateFolder() const {
  if (stateHome && stateHome->is_absolute()) return *stateHome;
  return xdgFolder(XdgFolder::state, home, XdgDirs{});
}

bool Environment::isUsableHome(const std::filesystem::path& home) {
  return home.is_absolute() && resolvedFolder(home) != "/";
}

Environment Environment::live() {
  Environment env;
  env.home = currentHome();
  env.tmpDir = currentTmpDir();
  Config::Reading reading = Config::read(env.home);
  const Config& config = reading.config;
  env.configProblem = std::move(reading.problem);
  env.projectRoots = config.projectRoots;
  env.keepRecentDays = config.keepRecentDays;
  env.extraExclusions = config.extraExclusions;
  if (config.enabledFamilies) {
    std::set<Family> families;
    for (const auto& raw : *config.enabledFamilies) {
      if (const auto f = fromRawValue<Family>(raw)) families.insert(*f);
    }
    env.enabledFamilies = std::move(families);
  }
  env.flutterBinCache = resolveFlutterCache();
  env.stateHome = xdgFolder(XdgFolder::state, env.home, XdgDirs::fromEnvironment());
  return env.resolved();
}

std::optional<std::filesystem::path> Environment::expand(std::string_view raw, const std::filesystem::path& home) {
  const std::string_view text = trimWhitespace(raw);
  if (text.empty()) return std::nullopt;
  if (text == "~") return home;
  if (text.starts_with("~/")) {
    // Every slash after the tilde is a separator: "~//x" is home/x, never /x
    // (appending an absolute path would replace home altogether).
    auto rest = text.substr(1);
    rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
    return rest.empty() ? home : home / std::string(rest);
  }
  if (text.starts_with("~")) return std::nullopt;
  if (text.starts_with("/")) return std::filesystem::path(std::string(text));
  return home / std::string(text);
}

std::vector<std::filesystem::path> Environment::resolvedProjectRoots() const {
  const auto homeFolder = resolvedFolder(home);
  std::vector<std::filesystem::path> roots;
  for (const auto& entry : projectRoots) {
    const auto url = expand(entry, home);
    if (!url) continue;
    auto root = resolvedFolder(*url);
    // Neither home itself nor the whole file system is a project folder.
    if (standardized(root) == standardized(homeFolder) || root == "/") continue;
    roots.push_back(std::move(root));
  }
  return roots;
}

std::vector<std::filesystem::path> Environment::resolvedExtraExclusions() const {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : extraExclusions) {
    if (const auto url = expand(entry, home)) paths.push_back(resolvedFolder(*url));
  }
  return paths;
}

std::optional<std::filesystem::path> Environment::resolveFlutterCache() {
  const auto tool = findExecutableOnPath("flutter");
  if (!tool) return std::nullopt;
  std::error_code ec;
  const auto resolved = std::filesystem::canonical(*tool, ec);
  if (ec) return std::nullopt;
  const auto bin = resolved.parent_path();
  const auto root = bin.parent_path();
  if (!std::filesystem::exists(bin / "flutter", ec) ||
      !std::filesystem::exists(root / "packages" / "flutter_tools", ec)) {
    return std::nullopt;
  }
  return bin / "cache";
}

}  // namespace vorn
