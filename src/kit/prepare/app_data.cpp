#include "prepare/app_data.hpp"

#include <array>
#include <string>
#include <system_error>
#include <utility>

#include "util/text.hpp"

namespace vorn::AppData {
namespace {

// Last pieces that mark an updater, helper or preview extension of another application.
const std::array<std::string_view, 5> kKnownHelperSuffixes{"ShipIt", "Helper", "quicklook", "thumbnail",
                                                           "binarycookies"};

// An installed identifier and the prefix it covers: the companion services
// that application installs under its vendor's name.
const std::array<std::pair<std::string_view, std::string_view>, 1> kCompanions{{
    {"com.google.Chrome", "com.google."},
}};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool looksLikeReverseDNS(std::string_view text) {
  const auto pieces = splitKeepingEmpty(text, '.');
  if (pieces.size() < 3) return false;
  for (const auto piece : pieces) {
    if (piece.empty() || !isAsciiLetter(piece.front())) return false;
    for (const char c : piece) {
      if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
    }
  }
  return true;
}

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (const auto p : prefixes) {
    if (text.starts_with(p)) return true;
  }
  return false;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::vector<std::filesystem::path> leftoverPaths(std::string_view bundleID, const std::filesystem::path& home) {
  if (!isPlainFileName(bundleID)) return {};
  const std::string id(bundleID);
  const std::filesystem::path library = home / "Library";
  const std::filesystem::path candidates[] = {
      library / "Application Support" / id,
      library / "Caches" / id,
      library / "Containers" / id,
      library / "HTTPStorages" / id,
      library / "Logs" / id,
      library / "Saved Application State" / (id + ".savedState"),
      library / "Preferences" / (id + ".plist"),
  };
  std::vector<std::filesystem::path> found;
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) found.push_back(candidate);
  }
  return found;
}

bool isOrphanBundleID(std::string_view bundleID, const StringSet& installed) {
  if (!looksLikeReverseDNS(bundleID)) return false;
  if (startsWithAny(bundleID, {"com.apple.", "group.com.apple.", "com.apple"})) return false;
  if (bundleID.find(".com.apple.") != std::string_view::npos) return false;
  if (startsWithAny(bundleID, {"org.cups.", "org.python.", "org.chromium."})) return false;
  if (installed.contains(bundleID)) return false;
  // A helper or extension of an installed application: "<installed id>." begins it.
  for (auto dot = bundleID.find('.'); dot != std::string_view::npos; dot = bundleID.find('.', dot + 1)) {
    if (installed.contains(bundleID.substr(0, dot))) return false;
  }
  if (startsWithAny(bundleID, {"org.swift.", "com.android.", "com.google.GoogleUpdater", "com.google.Keystone",
                               "com.google.SoftwareUpdate", "com.microsoft.autoupdate"})) {
    return false;
  }
  for (const auto& [companion, prefix] : kCompanions) {
    if (installed.contains(companion) && bundleID.starts_with(prefix)) return false;
  }
  const auto pieces = splitDroppingEmpty(bundleID, '.');
  for (const auto suffix : kKnownHelperSuffixes) {
    if (!pieces.empty() && pieces.back() == suffix) return false;
  }
  return true;
}

}  // namespace vorn::AppData
