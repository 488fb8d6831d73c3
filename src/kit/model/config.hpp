#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vorn {

// The user's choices that outlive the process: ~/.config/vorn/config.json,
// shared by the tray application and the command-line tool. The file's
// existence also marks that onboarding has been completed.
struct Config {
  std::vector<std::string> projectRoots;     // as the user typed them
  std::vector<std::string> extraExclusions;  // as the user typed them
  std::string defaultLevel;                  // a Level raw string, never validated
  std::int64_t keepRecentDays = 0;
  std::optional<std::vector<std::string>> enabledFamilies;  // absent: every family

  Config(std::vector<std::string> projectRoots, std::vector<std::string> extraExclusions, std::string defaultLevel,
         std::int64_t keepRecentDays, std::optional<std::vector<std::string>> enabledFamilies);

  // Roots "~/workspace", no exclusions, level "moderate", 3 days, every family.
  static const Config& defaults();

  // home + ".config/vorn/config.json".
  static std::filesystem::path filePath(const std::filesystem::path& home);
  // Whether anything exists at the file's path (following a link there).
  static bool exists(const std::filesystem::path& home);
  // The file's content, or the defaults when it is missing, unreadable or
  // does not decode; never fails and never changes the file.
  static Config load(const std::filesystem::path& home);
  // Decodes one document; nothing when any required member is missing or of
  // the wrong type.
  static std::optional<Config> decode(std::string_view text);

  // Pretty-printed JSON with sorted keys; "enabledFamilies" only when present.
  std::string encoded() const;
  // Writes the file atomically (a temporary file beside it, flushed to disk,
  // then renamed over it), creating the folders it needs. An interrupted save
  // leaves the old file intact. Returns the error of the folder creation or
  // the write; empty on success.
  [[nodiscard]] std::error_code save(const std::filesystem::path& home) const;

  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace vorn
