#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.hpp"
#include "prepare/old_toolchain_detector.hpp"
#include "util/text.hpp"

namespace {

using vorn::OldToolchainDetector;

constexpr std::array<std::string_view, 11> kKinds{
    ".nvmrc",         ".node-version", ".python-version", "rust-toolchain",   "rust-toolchain.toml", ".sdkmanrc",
    ".tool-versions", "nvm/alias",     "pyenv/version",   "mise/config.toml", "rustup/settings.toml"};

std::string canonical(std::string_view tool) {
  if (tool == "nodejs") return "node";
  if (tool == "golang") return "go";
  return std::string(tool);
}

// The words of each line up to a "#", as a person reads these files.
std::vector<std::vector<std::string>> wordsByLine(std::string_view text) {
  std::vector<std::vector<std::string>> lines(1);
  std::string word;
  bool comment = false;
  const auto endWord = [&] {
    if (!word.empty()) lines.back().push_back(std::move(word));
    word.clear();
  };
  for (const char c : text) {
    if (c == '\n') {
      endWord();
      comment = false;
      lines.emplace_back();
    } else if (comment || c == '#') {
      comment = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      endWord();
    } else {
      word += c;
    }
  }
  endWord();
  std::erase_if(lines, [](const auto& l) { return l.empty(); });
  return lines;
}

// Whether the answer keeps `version` of `tool`: a pin names it, or the tool
// (or every tool of the managers that read the file) is protected whole.
bool keeps(const OldToolchainDetector::PinsRead& read, const std::string& tool, std::string_view version,
           std::initializer_list<std::string_view> wholeManagers = {}) {
  const auto protectedWhole = [&](std::string_view name) {
    return std::ranges::find(read.everything, name) != read.everything.end();
  };
  if (protectedWhole(tool)) return true;
  for (const auto manager : wholeManagers) {
    if (protectedWhole(manager)) return true;
  }
  const auto found = read.pins.find(tool);
  if (found == read.pins.end()) return false;
  return std::ranges::any_of(found->second,
                             [&](const std::string& pin) { return OldToolchainDetector::pinNames(pin, version); });
}

}  // namespace

// A pin file's answer is a prefix rule that keeps every version the file
// names: each pin keeps the version written and every release below it
// ("3.11" keeps "3.11.4"), and each version a line names is kept by a pin or
// by protecting its whole tool. A file that is not text protects its tool.
VORN_FUZZ_TARGET(version_pins) {
  if (size == 0) return 0;
  const std::string_view kind = kKinds[data[0] % kKinds.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto read = OldToolchainDetector::readPins(kind, text);
  for (const auto& [tool, pins] : read.pins) {
    for (const auto& pin : pins) {
      if (pin.empty() || pin == "v") continue;
      if (!OldToolchainDetector::pinNames(pin, pin) || !OldToolchainDetector::pinNames(pin, pin + ".1") ||
          !OldToolchainDetector::pinNames(pin, pin + "-x")) {
        __builtin_trap();
      }
    }
  }
  const bool isText = text.find('\0') == std::string_view::npos && vorn::isValidUtf8(text);
  if (!isText && read.everything.empty()) __builtin_trap();
  if (!isText) return 0;
  const auto lines = wordsByLine(text);
  if (kind == ".nvmrc" || kind == ".node-version" || kind == "nvm/alias") {
    if (!lines.empty() && lines.front().size() == 1 && !keeps(read, "node", lines.front().front())) __builtin_trap();
  } else if (kind == ".python-version" || kind == "pyenv/version") {
    for (const auto& line : lines) {
      for (const auto& w : line) {
        if (!keeps(read, "python", w)) __builtin_trap();
      }
    }
  } else if (kind == ".tool-versions") {
    for (const auto& line : lines) {
      for (std::size_t i = 1; i < line.size(); ++i) {
        if (!keeps(read, canonical(line[0]), line[i], {"asdf:*", "mise:*"})) __builtin_trap();
      }
    }
  } else if (kind == "rust-toolchain" && lines.size() == 1 && lines.front().size() == 1 &&
             text.find('=') == std::string_view::npos && text.find('[') == std::string_view::npos) {
    if (!keeps(read, "rust", lines.front().front())) __builtin_trap();
  } else if (kind == ".sdkmanrc") {
    for (const auto line : vorn::splitDroppingEmpty(text, '\n')) {
      const auto trimmed = vorn::trimWhitespace(line);
      const auto eq = trimmed.find('=');
      if (trimmed.empty() || trimmed.starts_with('#') || eq == std::string_view::npos) continue;
      const auto tool = vorn::trimWhitespace(trimmed.substr(0, eq));
      const auto version = vorn::trimWhitespace(trimmed.substr(eq + 1));
      if (tool.empty() || version.empty()) continue;
      if (!keeps(read, canonical(tool), version, {"sdkman:*"})) __builtin_trap();
    }
  }
  return 0;
}
