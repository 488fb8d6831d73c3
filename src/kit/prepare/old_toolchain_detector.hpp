#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "engine/process_probe.hpp"

namespace vorn {

// Offers the versions of language toolchains that version managers keep but
// nothing uses: nvm (~/.nvm/versions/node/*), pyenv (~/.pyenv/versions/*),
// rustup (~/.rustup/toolchains/*), SDKMAN (~/.sdkman/candidates/<tool>/*), Go
// SDKs (~/sdk/go*), asdf (~/.asdf/installs/<tool>/*) and mise
// (<data>/mise/installs/<tool>/*), one target per version folder
// ("toolchain:<manager>/<tool>/<version>"). Never offered: the manager's
// default, a version pinned by a project under the project roots (.nvmrc,
// .node-version, .python-version, rust-toolchain, rust-toolchain.toml,
// .sdkmanrc, .tool-versions), a version that a virtual environment under the
// project roots was made from (its pyvenv.cfg "home", or where its bin/python
// leads), the newest version of each tool (and of each flavour of it: CPython
// and PyPy, each Rust channel), and a version a running program uses (its
// command line names the folder, or its executable, working folder, an open
// or a mapped file lies inside, as for a program started by name through
// PATH). A file that cannot be read or parsed protects
// every version of the tool it is about. Reads the managers' files; starts none.
class OldToolchainDetector final : public Cleaner {
 public:
  // miseData and miseConfig: mise's data folder (~/.local/share/mise) and its
  // global configuration (~/.config/mise/config.toml). A null probe means
  // nothing can be known not to run, so nothing is offered.
  OldToolchainDetector(std::filesystem::path home, std::vector<std::filesystem::path> projectRoots,
                       std::filesystem::path miseData, std::filesystem::path miseConfig,
                       std::shared_ptr<const ProcessProbe> probe);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::oldToolchains; }
  std::vector<CleanTarget> scan() const override;

  // What one pin file says, as the scan reads it: the versions pinned per
  // tool (as written) and the tools whose every version it protects ("*"
  // after a manager's name: every tool of that manager). kind is a project's
  // pin file name (".nvmrc", ".tool-versions"…) or "nvm/alias",
  // "pyenv/version", "mise/config.toml", "rustup/settings.toml"; text absent
  // stands for a file that cannot be read. Nothing for another kind.
  struct PinsRead {
    std::map<std::string, std::vector<std::string>> pins;
    std::vector<std::string> everything;
  };
  static PinsRead readPins(std::string_view kind, std::optional<std::string_view> text);

  // The Pythons a virtual environment's pyvenv.cfg names: the value of each
  // "home" key that is an absolute path (the folder of the interpreter it was
  // made from).
  static std::vector<std::filesystem::path> virtualEnvironmentHomes(std::string_view pyvenvCfg);

  // Whether version a sorts before b: digit runs compare as numbers, other
  // runs as text, a leading "v" before a digit is ignored.
  static bool olderThan(std::string_view a, std::string_view b);

  // The flavour of a version name: what comes before its first digit
  // ("pypy" of "pypy3.10-7.3.12", "" of "3.12.1", "nightly-" of a dated
  // nightly). The newest of each flavour is kept.
  static std::string flavourOf(std::string_view version);

  // Whether pin names installed: equal, or installed continues pin with "."
  // or "-" ("3.11" names "3.11.4", "stable" names "stable-x86_64-…"); a
  // leading "v" before a digit is ignored on both sides.
  static bool pinNames(std::string_view pin, std::string_view installed);

 private:
  std::string id_ = "old-toolchains";
  std::string name_ = "Old toolchain versions";
  std::filesystem::path home_;
  std::vector<std::filesystem::path> projectRoots_;
  std::filesystem::path miseData_;
  std::filesystem::path miseConfig_;
  std::shared_ptr<const ProcessProbe> probe_;
};

}  // namespace vorn
