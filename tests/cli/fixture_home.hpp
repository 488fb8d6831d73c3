#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_runner.hpp"
#include "support/temp_tree.hpp"

namespace vorn::test {

// A small home for the tool: three tool caches (in folders that are the same
// on macOS and Linux) and a project root holding one
// old node_modules folder, each of its own size, an empty temporary folder,
// and a folder of fake tools for PATH. The configuration file names the
// project root.
//
//   cargo-registry           .cargo/registry                devMisc, moderate    preselected
//   npm-cache                .npm/_cacache                  jsPackages, safe     preselected
//   konan                    .konan                         androidGradle, aggr. not preselected
//   per-project-node_modules work/app/node_modules          perProject, moderate preselected
class FixtureHome {
 public:
  FixtureHome();

  const std::filesystem::path& root() const { return tree_.root(); }
  std::filesystem::path home() const { return tree_ / "home"; }
  std::filesystem::path tmpDir() const { return tree_ / "tmp"; }
  // Holds only the fake tools added with addTool.
  std::filesystem::path bin() const { return tree_ / "bin"; }

  std::filesystem::path cargoRegistry() const { return home() / ".cargo/registry"; }
  std::filesystem::path npmCache() const { return home() / ".npm/_cacache"; }
  std::filesystem::path konan() const { return home() / ".konan"; }
  std::filesystem::path nodeModules() const { return home() / "work/app/node_modules"; }
  std::filesystem::path projectSource() const { return home() / "work/app/src/main.js"; }

  // A file of size bytes at rel below home(), with its folders.
  std::filesystem::path file(const std::filesystem::path& rel, std::size_t size) const;
  // A shell script named name in bin().
  void addTool(std::string_view name, std::string_view script) const;
  // Replaces the configuration file with text.
  void writeConfig(std::string_view text) const;

  // A runner with PATH holding only bin() (so no real tool is ever found) and NO_COLOR set.
  CliRunner runner() const;

 private:
  TempTree tree_;
};

// Sets HOME, TMPDIR and PATH of this process for its lifetime and unsets the
// XDG folder variables, so that the library resolves exactly the environment
// the tool is given.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::filesystem::path& home, const std::filesystem::path& tmpDir, const std::string& path);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vorn::test
