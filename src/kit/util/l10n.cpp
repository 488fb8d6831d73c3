#include "util/l10n.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vorn {
namespace {

std::optional<std::map<std::string, std::string, std::less<>>> readTable(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream content;
  content << in.rdbuf();
  const auto json = nlohmann::json::parse(content.str(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  std::map<std::string, std::string, std::less<>> table;
  for (const auto& [key, value] : json.items()) {
    if (value.is_string()) table.emplace(key, value.get<std::string>());
  }
  return table;
}

std::filesystem::path executableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace

std::optional<StringBundle> StringBundle::load(const std::filesystem::path& dir, std::string_view language) {
  auto english = readTable(dir / "en.json");
  if (!english) return std::nullopt;
  StringBundle bundle;
  bundle.location_ = dir;
  bundle.english_ = std::move(*english);
  bundle.language_ = "en";
  if (language != "en") {
    if (auto primary = readTable(dir / (std::string(language) + ".json"))) {
      bundle.primary_ = std::move(*primary);
      bundle.language_ = std::string(language);
    }
  }
  return bundle;
}

std::string StringBundle::text(std::string_view key) const {
  if (const auto it = primary_.find(key); it != primary_.end() && !it->second.empty()) return it->second;
  if (const auto it = english_.find(key); it != english_.end() && !it->second.empty()) return it->second;
  return std::string(key);
}

namespace L10n {

std::string preferredLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view v(value);
    if (v.size() < 2 || v == "C" || v.starts_with("C.") || v == "POSIX") return "en";
    std::string lang(v.substr(0, 2));
    for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lang;
  }
  return "en";
}

const StringBundle& bundle() {
  // A function-local static is initialised exactly once, even under concurrent first use.
  static const StringBundle located = [] {
    const auto dir = (executableDir() / ".." / "share" / "vorn" / "l10n").lexically_normal();
    auto loaded = StringBundle::load(dir, preferredLanguage());
    if (!loaded) {
      std::fprintf(stderr, "could not load resource bundle: from %s\n", dir.c_str());
      std::fflush(stderr);
      std::_Exit(EXIT_FAILURE);
    }
    return std::move(*loaded);
  }();
  return located;
}

std::string t(std::string_view key) { return bundle().text(key); }

}  // namespace L10n
}  // namespace vorn
