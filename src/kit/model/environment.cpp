#include "model/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "model/config.hpp"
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

Environment Environment::live() {
  Environment env;
  env.home = currentHome();
  env.tmpDir = currentTmpDir();
  const Config config = Config::load(env.home);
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
  return env;
}

std::optional<std::filesystem::path> Environment::expand(std::string_view raw, const std::filesystem::path& home) {
  const std::string_view text = trimWhitespace(raw);
  if (text.empty()) return std::nullopt;
  if (text == "~") return home;
  if (text.starts_with("~/")) {
    const auto rest = text.substr(2);
    return rest.empty() ? home : home / std::string(rest);
  }
  if (text.starts_with("~")) return std::nullopt;
  if (text.starts_with("/")) return std::filesystem::path(std::string(text));
  return home / std::string(text);
}

std::vector<std::filesystem::path> Environment::resolvedProjectRoots() const {
  const auto homeStd = standardized(home);
  std::vector<std::filesystem::path> roots;
  for (const auto& entry : projectRoots) {
    auto url = expand(entry, home);
    if (!url || standardized(*url) == homeStd) continue;
    roots.push_back(std::move(*url));
  }
  return roots;
}

std::vector<std::filesystem::path> Environment::resolvedExtraExclusions() const {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : extraExclusions) {
    if (auto url = expand(entry, home)) paths.push_back(std::move(*url));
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
