#include "cli/fixture_home.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace vorn::test {
namespace fs = std::filesystem;

FixtureHome::FixtureHome() {
  tree_.dir("home");
  tree_.dir("tmp");
  tree_.dir("bin");
  // As on any desktop; the tool keeps its history below it.
  tree_.dir("home/.local/state");
  tree_.file("home/.cargo/registry/cache/serde.crate", 40 * 1024);
  tree_.file("home/.npm/_cacache/index-v5/ab/cd", 24 * 1024);
  tree_.file("home/.konan/dependencies/llvm.bin", 56 * 1024);
  tree_.file("home/work/app/node_modules/left-pad/index.js", 32 * 1024);
  tree_.write("home/work/app/src/main.js", "console.log('hello')\n");
  tree_.write("home/work/app/package.json", "{}\n");
  // Artefacts touched within keepRecentDays are spared; this one is old.
  setModifiedSecondsAgo(nodeModules(), 10 * 86400);
  writeConfig(
      R"({"projectRoots": ["~/work"], "extraExclusions": [], "defaultLevel": "moderate", "keepRecentDays": 3})");
}

std::filesystem::path FixtureHome::file(const std::filesystem::path& rel, std::size_t size) const {
  return tree_.file("home" / rel, size);
}

void FixtureHome::addTool(std::string_view name, std::string_view script) const {
  const auto path = tree_.write(fs::path("bin") / std::string(name), "#!/bin/sh\n" + std::string(script) + "\n");
  ::chmod(path.c_str(), 0755);
}

void FixtureHome::writeConfig(std::string_view text) const { tree_.write("home/.config/vorn/config.json", text); }

CliRunner FixtureHome::runner() const {
  CliRunner runner(home(), tmpDir(), bin().string());
  runner.setVariable("NO_COLOR", "1");
  return runner;
}

ScopedEnvironment::ScopedEnvironment(const fs::path& home, const fs::path& tmpDir, const std::string& path) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> wanted{
      {"HOME", home.string()},
      {"TMPDIR", tmpDir.string()},
      {"PATH", path},
      // The tool runs without these, so the library must too.
      {"XDG_CACHE_HOME", std::nullopt},
      {"XDG_CONFIG_HOME", std::nullopt},
      {"XDG_DATA_HOME", std::nullopt},
      {"XDG_STATE_HOME", std::nullopt}};
  for (const auto& [name, value] : wanted) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

}  // namespace vorn::test
