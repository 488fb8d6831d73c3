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
  // What the file at filePath(home) is to the library.
  enum class FileState {
    missing,  // nothing there (a dangling link included): the defaults apply
    present,  // a regular file of sensible size holding a valid document: in force
    ignored,  // something else (a folder, a FIFO, a device, a file too large
              // or unreadable, a document that does not decode): the defaults apply
  };
  struct Reading;
  // The file as the library reads it: only a regular file of sensible size
  // (never blocking on a FIFO, never reading a device), and the configuration
  // in force as a result. Never fails and never changes the file.
  static Reading read(const std::filesystem::path& home);
  // read(home).config.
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

struct Config::Reading {
  FileState file;
  Config config;  // the file's content when present, the defaults otherwise
};

}  // namespace vorn
