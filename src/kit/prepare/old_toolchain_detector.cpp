#include "prepare/old_toolchain_detector.hpp"

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include "platform/directory_sizer.hpp"
#include "platform/process_files.hpp"
#include "prepare/presence.hpp"
#include "util/l10n.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The files by which a project pins the version of a tool.
constexpr std::string_view kNvmrc = ".nvmrc";
constexpr std::string_view kNodeVersion = ".node-version";
constexpr std::string_view kPythonVersion = ".python-version";
constexpr std::string_view kRustToolchain = "rust-toolchain";
constexpr std::string_view kRustToolchainToml = "rust-toolchain.toml";
constexpr std::string_view kSdkmanrc = ".sdkmanrc";
constexpr std::string_view kToolVersions = ".tool-versions";

// Project folders are searched this deep for pin files; folders of
// dependencies and build products, and hidden ones, hold none of a project's own.
constexpr int kProjectDepth = 6;
bool isSkippedProjectFolder(const std::string& name) {
  return name.starts_with('.') || name == "node_modules" || name == "target" || name == "build" || name == "dist" ||
         name == "vendor" || name == "venv" || name == "__pycache__";
}

// The same tool under the names different managers give it.
std::string canonicalTool(std::string_view tool) {
  if (tool == "nodejs") return "node";
  if (tool == "golang") return "go";
  return std::string(tool);
}

// A file as text. Absent: no file there; a text of nothing: the file is there
// but cannot be read, or holds no text (NUL bytes, invalid UTF-8).
struct FileText {
  bool exists = false;
  std::optional<std::string> text;
};

FileText readFileText(const fs::path& path) {
  switch (presenceOf(path)) {
    case Presence::absent:
      return {};
    case Presence::unknown:
      return {true, std::nullopt};
    case Presence::present:
      break;
  }
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {true, std::nullopt};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {true, std::nullopt};
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  if (in.bad() || text.find('\0') != std::string::npos || !isValidUtf8(text)) return {true, std::nullopt};
  return {true, std::move(text)};
}

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  for (const auto line : splitDroppingEmpty(text, '\n')) out.emplace_back(line);
  return out;
}

// The words of a line up to a "#" comment.
std::vector<std::string> words(std::string_view line) {
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string> out;
  std::string word;
  for (const char c : line) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

std::string_view withoutV(std::string_view version) {
  if (version.size() > 1 && version[0] == 'v' && std::isdigit(static_cast<unsigned char>(version[1])) != 0) {
    version.remove_prefix(1);
  }
  return version;
}

bool versionLike(std::string_view pin) {
  pin = withoutV(pin);
  return !pin.empty() && std::isdigit(static_cast<unsigned char>(pin[0])) != 0;
}

// What is in use, by tool: the versions pinned (as written) and the tools
// whose every version is protected ("<manager>:*" for every tool of a manager).
struct InUse {
  std::map<std::string, std::vector<std::string>, std::less<>> pins;
  std::set<std::string, std::less<>> everything;
  // What the projects' virtual environments run: each one's pyvenv.cfg
  // "home" and where its bin/python leads, resolved. A version folder that
  // holds one of them is kept, as removing it would break that environment.
  std::vector<fs::path> venvPythons;

  void pin(std::string_view tool, std::string version) { pins[canonicalTool(tool)].push_back(std::move(version)); }
  void protectAll(std::string_view tool) { everything.insert(canonicalTool(tool)); }
};

// One pin of a Node.js version file (.nvmrc, .node-version, nvm's aliases): its
// first word; more than one word on that line is no such file.
void readNodePin(const FileText& content, std::string_view /*source*/, InUse& inUse) {
  if (!content.exists) return;
  if (!content.text) return inUse.protectAll("node");
  for (const auto& line : lines(*content.text)) {
    const auto w = words(line);
    if (w.empty()) continue;
    if (w.size() > 1) return inUse.protectAll("node");
    return inUse.pin("node", w[0]);
  }
}

// pyenv's version file and .python-version: any number of version names.
void readPythonPins(const FileText& content, std::string_view /*source*/, InUse& inUse) {
  if (!content.exists) return;
  if (!content.text) return inUse.protectAll("python");
  for (const auto& line : lines(*content.text)) {
    for (auto& w : words(line)) inUse.pin("python", std::move(w));
  }
}

// rust-toolchain(.toml): "[toolchain] channel = …", or in the older form one
// line naming the channel.
void readRustPin(const FileText& content, std::string_view source, InUse& inUse) {
  if (!content.exists) return;
  if (!content.text) return inUse.protectAll("rust");
  try {
    const auto table = toml::parse(*content.text, source);
    if (const auto channel = table["toolchain"]["channel"].value<std::string>()) inUse.pin("rust", *channel);
    return;
  } catch (const toml::parse_error&) {
  }
  std::vector<std::string> channel;
  for (const auto& line : lines(*content.text)) {
    auto w = words(line);
    if (w.empty()) continue;
    if (w.size() > 1 || !channel.empty()) return inUse.protectAll("rust");
    channel = std::move(w);
  }
  if (channel.empty()) return inUse.protectAll("rust");
  inUse.pin("rust", channel[0]);
}

// .sdkmanrc: "candidate=version" lines; any other line leaves every
// candidate's versions unknown.
void readSdkmanPins(const FileText& content, std::string_view /*source*/, InUse& inUse) {
  if (!content.exists) return;
  if (!content.text) return inUse.protectAll("sdkman:*");
  for (const auto& line : lines(*content.text)) {
    const auto trimmed = trimWhitespace(line);
    if (trimmed.empty() || trimmed.starts_with('#')) continue;
    const auto eq = trimmed.find('=');
    const auto key = eq == std::string_view::npos ? std::string_view() : trimWhitespace(trimmed.substr(0, eq));
    const auto value = eq == std::string_view::npos ? std::string_view() : trimWhitespace(trimmed.substr(eq + 1));
    if (key.empty() || value.empty()) return inUse.protectAll("sdkman:*");
    inUse.pin(key, std::string(value));
  }
}

// .tool-versions (asdf, mise): "tool version…" lines; a tool without a
// version is a line of unknown meaning for that tool.
void readToolVersions(const FileText& content, std::string_view /*source*/, InUse& inUse) {
  if (!content.exists) return;
  if (!content.text) {
    inUse.protectAll("asdf:*");
    return inUse.protectAll("mise:*");
  }
  for (const auto& line : lines(*content.text)) {
    auto w = words(line);
    if (w.empty()) continue;
    if (w.size() == 1) {
      inUse.protectAll(w[0]);
      continue;
    }
    for (std::size_t i = 1; i < w.size(); ++i) inUse.pin(w[0], std::move(w[i]));
  }
}

// mise's global configuration: its [tools] table, each tool a version, a list
// of versions, or tables with a "version".
void readMiseConfig(const FileText& content, std::string_view source, InUse& inUse) {
  if (!content.exists) return;
  if (!content.text) return inUse.protectAll("mise:*");
  toml::table table;
  try {
    table = toml::parse(*content.text, source);
  } catch (const toml::parse_error&) {
    return inUse.protectAll("mise:*");
  }
  const auto* tools = table["tools"].as_table();
  if (tools == nullptr) return;
  for (const auto& [key, value] : *tools) {
    const std::string tool(key.str());
    const auto take = [&](const toml::node& node) {
      if (const auto text = node.value<std::string>()) return inUse.pin(tool, *text);
      if (const auto* entry = node.as_table()) {
        if (const auto text = (*entry)["version"].value<std::string>()) return inUse.pin(tool, *text);
      }
      inUse.protectAll(tool);
    };
    if (const auto* list = value.as_array()) {
      for (const auto& item : *list) take(item);
    } else {
      take(value);
    }
  }
}

// rustup's settings: the default toolchain and the folders' overrides.
void readRustupSettings(const FileText& content, std::string_view source, InUse& inUse) {
  if (!content.exists) return;
  if (!content.text) return inUse.protectAll("rust");
  try {
    const auto table = toml::parse(*content.text, source);
    if (const auto toolchain = table["default_toolchain"].value<std::string>()) inUse.pin("rust", *toolchain);
    if (const auto* overrides = table["overrides"].as_table()) {
      for (const auto& [path, toolchain] : *overrides) {
        if (const auto name = toolchain.value<std::string>()) {
          inUse.pin("rust", *name);
        } else {
          inUse.protectAll("rust");
        }
      }
    }
  } catch (const toml::parse_error&) {
    inUse.protectAll("rust");
  }
}

using PinReader = void (*)(const FileText&, std::string_view, InUse&);

void readPinFile(PinReader reader, const fs::path& file, InUse& inUse) {
  reader(readFileText(file), file.string(), inUse);
}

// The reader of a project's pin file by its name; none for other files.
PinReader projectPinReader(std::string_view name) {
  if (name == kNvmrc || name == kNodeVersion) return readNodePin;
  if (name == kPythonVersion) return readPythonPins;
  if (name == kRustToolchain || name == kRustToolchainToml) return readRustPin;
  if (name == kSdkmanrc) return readSdkmanPins;
  if (name == kToolVersions) return readToolVersions;
  return nullptr;
}

// The Python a virtual environment (a folder holding pyvenv.cfg) was made
// from: the "home" key of its pyvenv.cfg and the destination of its
// bin/python link, both resolved through links.
void readVirtualEnvironment(const fs::path& venv, InUse& inUse) {
  std::error_code ec;
  if (!fs::is_regular_file(venv / "pyvenv.cfg", ec)) return;
  const auto resolved = [&](const fs::path& p) {
    std::error_code e;
    auto r = fs::weakly_canonical(p, e);
    inUse.venvPythons.push_back(e ? p.lexically_normal() : std::move(r));
  };
  if (const auto content = readFileText(venv / "pyvenv.cfg"); content.text) {
    for (const auto& home : OldToolchainDetector::virtualEnvironmentHomes(*content.text)) resolved(home);
  } else {
    // The environment's Python cannot be told, so none may go.
    inUse.protectAll("python");
  }
  const fs::path python = venv / "bin" / "python";
  if (fs::is_symlink(python, ec)) resolved(python);
}

// The pin files of the projects under root, and the Pythons of their
// virtual environments.
void readProjectPins(const fs::path& root, InUse& inUse) {
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
      // Virtual environments are hidden (.venv) or skipped (venv) folders, and
      // may have any name; each is known by its pyvenv.cfg.
      readVirtualEnvironment(it->path(), inUse);
      if (it.depth() + 1 >= kProjectDepth || isSkippedProjectFolder(name)) it.disable_recursion_pending();
      continue;
    }
    if (const auto reader = projectPinReader(name)) readPinFile(reader, it->path(), inUse);
  }
}

struct Tool {
  std::string manager;  // as shown: "nvm", "SDKMAN"…
  std::string managerKey;
  std::string toolKey;                      // the canonical tool name pins use
  std::string toolFolder;                   // the tool's folder name in the manager ("node", "java"…)
  fs::path versions;                        // the folder of version folders
  std::vector<std::string> protectedNames;  // further folders in use (SDKMAN's current)
  bool unknown = false;                     // whatever is in use is not known
};

std::string toolDisplayName(const std::string& tool) {
  if (tool == "node") return "Node.js";
  if (tool == "python") return "Python";
  if (tool == "rust") return "Rust";
  if (tool == "go") return "Go";
  if (tool == "java") return "Java";
  return tool;
}

}  // namespace

std::vector<fs::path> OldToolchainDetector::virtualEnvironmentHomes(std::string_view pyvenvCfg) {
  std::vector<fs::path> homes;
  for (const auto line : splitDroppingEmpty(pyvenvCfg, '\n')) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || trimWhitespace(line.substr(0, eq)) != "home") continue;
    fs::path home(std::string(trimWhitespace(line.substr(eq + 1))));
    if (home.is_absolute()) homes.push_back(std::move(home));
  }
  return homes;
}

OldToolchainDetector::PinsRead OldToolchainDetector::readPins(std::string_view kind,
                                                              std::optional<std::string_view> text) {
  PinReader reader = projectPinReader(kind);
  if (kind == "nvm/alias") reader = readNodePin;
  if (kind == "pyenv/version") reader = readPythonPins;
  if (kind == "mise/config.toml") reader = readMiseConfig;
  if (kind == "rustup/settings.toml") reader = readRustupSettings;
  if (reader == nullptr) return {};
  FileText content{true, std::nullopt};
  if (text && text->find('\0') == std::string_view::npos && isValidUtf8(*text)) content.text = std::string(*text);
  InUse inUse;
  reader(content, kind, inUse);
  PinsRead read;
  for (auto& [tool, versions] : inUse.pins) read.pins.emplace(tool, std::move(versions));
  read.everything.assign(inUse.everything.begin(), inUse.everything.end());
  return read;
}

bool OldToolchainDetector::olderThan(std::string_view a, std::string_view b) {
  a = withoutV(a);
  b = withoutV(b);
  std::size_t i = 0, j = 0;
  const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < a.size() && j < b.size()) {
    const bool digitA = isDigit(a[i]);
    const bool digitB = isDigit(b[j]);
    std::size_t endA = i, endB = j;
    while (endA < a.size() && isDigit(a[endA]) == digitA) ++endA;
    while (endB < b.size() && isDigit(b[endB]) == digitB) ++endB;
    auto runA = a.substr(i, endA - i);
    auto runB = b.substr(j, endB - j);
    if (digitA && digitB) {
      while (runA.size() > 1 && runA[0] == '0') runA.remove_prefix(1);
      while (runB.size() > 1 && runB[0] == '0') runB.remove_prefix(1);
      if (runA.size() != runB.size()) return runA.size() < runB.size();
    }
    if (digitA != digitB) return !digitA;  // a release sorts after a text part at the same place
    if (runA != runB) {
      // A pre-release ("rc", "beta") sorts before the release that goes on with "." or "-".
      const auto hasLetter = [](std::string_view run) {
        return std::any_of(run.begin(), run.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
      };
      if (hasLetter(runA) != hasLetter(runB)) return hasLetter(runA);
      return runA < runB;
    }
    i = endA;
    j = endB;
  }
  return a.size() - i < b.size() - j;
}

std::string OldToolchainDetector::flavourOf(std::string_view version) {
  version = withoutV(version);
  const auto digit =
      std::find_if(version.begin(), version.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  return std::string(version.begin(), digit);
}

bool OldToolchainDetector::pinNames(std::string_view pin, std::string_view installed) {
  pin = withoutV(pin);
  installed = withoutV(installed);
  if (pin.empty() || !installed.starts_with(pin)) return false;
  return installed.size() == pin.size() || installed[pin.size()] == '.' || installed[pin.size()] == '-';
}

OldToolchainDetector::OldToolchainDetector(fs::path home, std::vector<fs::path> projectRoots, fs::path miseData,
                                           fs::path miseConfig, std::shared_ptr<const ProcessProbe> probe)
    : home_(std::move(home)),
      projectRoots_(std::move(projectRoots)),
      miseData_(std::move(miseData)),
      miseConfig_(std::move(miseConfig)),
      probe_(std::move(probe)) {}

std::vector<CleanTarget> OldToolchainDetector::scan() const {
  std::vector<CleanTarget> targets;
  if (!probe_) return targets;

  InUse inUse;
  readPinFile(readNodePin, home_ / ".nvm/alias/default", inUse);
  readPinFile(readPythonPins, home_ / ".pyenv/version", inUse);
  readPinFile(readRustupSettings, home_ / ".rustup/settings.toml", inUse);
  readPinFile(readToolVersions, home_ / kToolVersions, inUse);
  readPinFile(readMiseConfig, miseConfig_, inUse);
  for (const auto& root : projectRoots_) readProjectPins(root, inUse);

  std::vector<Tool> tools{
      {"nvm", "nvm", "node", "node", home_ / ".nvm/versions/node", {}, false},
      {"pyenv", "pyenv", "python", "python", home_ / ".pyenv/versions", {}, false},
      {"rustup", "rustup", "rust", "rust", home_ / ".rustup/toolchains", {}, false},
      {"go", "go", "go", "go", home_ / "sdk", {}, false},
  };
  const auto perTool = [&](const std::string& manager, const std::string& key, const fs::path& installs) {
    for (const auto& tool : visibleFolders(installs).value_or(std::vector<std::string>{})) {
      tools.push_back({manager, key, canonicalTool(tool), tool, installs / tool, {}, false});
    }
  };
  perTool("SDKMAN", "sdkman", home_ / ".sdkman/candidates");
  perTool("asdf", "asdf", home_ / ".asdf/installs");
  perTool("mise", "mise", miseData_ / "installs");
  for (auto& tool : tools) {
    if (tool.managerKey != "sdkman") continue;
    // SDKMAN's default is the version its "current" link names.
    const fs::path current = tool.versions / "current";
    std::error_code ec;
    const auto status = fs::symlink_status(current, ec);
    if (status.type() == fs::file_type::not_found) continue;
    const auto target = !ec && fs::is_symlink(status) ? fs::read_symlink(current, ec) : fs::path();
    if (ec || target.empty()) {  // a link that cannot be read, or something else in its place
      tool.unknown = true;
      continue;
    }
    tool.protectedNames.push_back(target.lexically_normal().filename().string());
  }

  std::optional<std::vector<fs::path>> pathsInUse;  // read once, when a version is first offered
  for (const auto& tool : tools) {
    auto names = visibleFolders(tool.versions).value_or(std::vector<std::string>{});
    if (tool.managerKey == "go") {
      std::erase_if(names, [](const std::string& n) { return !n.starts_with("go") || !versionLike(n.substr(2)); });
    }
    std::erase(names, "current");
    if (names.empty()) continue;
    if (tool.unknown || inUse.everything.contains(tool.toolKey) || inUse.everything.contains(tool.managerKey + ":*")) {
      continue;
    }
    // The version each folder holds ("go1.21.5" holds 1.21.5).
    const auto versionOf = [&](const std::string& n) { return tool.managerKey == "go" ? n.substr(2) : n; };
    std::set<std::string> kept(tool.protectedNames.begin(), tool.protectedNames.end());
    std::map<std::string, std::string> newest;  // flavour -> folder
    for (const auto& n : names) {
      auto& best = newest[flavourOf(versionOf(n))];
      if (best.empty() || olderThan(versionOf(best), versionOf(n))) best = n;
    }
    for (const auto& [flavour, n] : newest) kept.insert(n);

    bool everything = false;
    const std::function<void(const std::string&, int)> applyPin = [&](const std::string& pin, int depth) {
      if (pin.empty() || pin == "system" || pin.starts_with("path:")) return;
      bool matched = false;
      for (const auto& n : names) {
        if (pinNames(pin, versionOf(n)) || pinNames(pin, n)) {
          kept.insert(n);
          matched = true;
        }
      }
      if (matched || versionLike(pin)) return;
      if (pin == "latest" || pin == "stable" || pin == "node") return;  // the newest, kept already
      // nvm's named aliases ("lts/*", "lts/iron", one's own) are files naming a version.
      if (tool.toolKey == "node" && depth < 8 && pin.find("..") == std::string::npos && !pin.starts_with('/')) {
        InUse alias;
        readPinFile(readNodePin, home_ / ".nvm/alias" / pin, alias);
        const auto found = alias.pins.find("node");
        if (found != alias.pins.end() && !found->second.empty()) return applyPin(found->second.front(), depth + 1);
      }
      everything = true;  // a name whose version cannot be known
    };
    if (const auto pins = inUse.pins.find(tool.toolKey); pins != inUse.pins.end()) {
      for (const auto& pin : pins->second) applyPin(pin, 0);
    }
    if (everything) continue;

    for (const auto& n : names) {
      if (kept.contains(n)) continue;
      const fs::path folder = tool.versions / n;
      if (ProcessFiles::anyInside(inUse.venvPythons, folder)) continue;
      // A program started from it by name through PATH shows no path in its
      // command line; its executable, working folder or files lie inside.
      if (!pathsInUse) pathsInUse = probe_->pathsInUse();
      if (probe_->isRunningUnder(folder.string() + "/") || ProcessFiles::anyInside(*pathsInUse, folder)) continue;
      const auto size = DirectorySizer::measure(folder);
      if (size.bytes < 1) continue;
      targets.emplace_back(
          "toolchain:" + tool.managerKey + "/" + tool.toolFolder + "/" + n,
          L10n::t("cleaner.oldToolchain.target", toolDisplayName(tool.toolKey), n, tool.manager), Family::oldToolchains,
          CleanKind::path({folder}), size.bytes, Reversibility::regenerable, RegenCost::redownload, Level::moderate,
          size.hadErrors ? CleanTarget::partialSizeNote() : L10n::t("cleaner.oldToolchain.note", tool.manager));
    }
  }
  return targets;
}

}  // namespace vorn
