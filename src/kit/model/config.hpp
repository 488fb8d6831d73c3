#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "model/family.hpp"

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
  struct Decoded;
  // Decodes one document. A document that is no configuration gives nothing
  // and says why in one line: each member at fault with the type it must have
  // and the line and column of its value, or where the JSON breaks off.
  static Decoded decodeExplained(std::string_view text);
  // decodeExplained(text).config.
  static std::optional<Config> decode(std::string_view text);

  // The families this configuration switches on, as the settings show them:
  // every clean-domain family when enabledFamilies is absent, otherwise those
  // its entries name exactly (an entry that names no family is dropped).
  std::set<Family> enabledFamilySet() const;
  // What enabledFamilies stores for a choice of families: absent when the
  // choice is every clean-domain family, otherwise the raw strings sorted.
  static std::optional<std::vector<std::string>> storedFamilies(const std::set<Family>& families);

  // Pretty-printed JSON with sorted keys; "enabledFamilies" only when present.
  std::string encoded() const;
  // Writes the file atomically (a temporary file beside it, flushed to disk,
  // then renamed over it), creating the folders it needs. An interrupted save
  // leaves the old file intact. Returns the error of the folder creation or
  // the write; empty on success.
  //
  // Whatever is at the path but not in force (read() says ignored: a file
  // that does not decode, a folder, ...) is first kept beside it as
  // "config.json.invalid-<UTC time>" (say config.json.invalid-20261230T224512Z),
  // so a user's hand-edited file is never lost; nothing is written when it
  // cannot be kept.
  [[nodiscard]] std::error_code save(const std::filesystem::path& home) const;
  struct Saved;
  // save(), also telling where an ignored file was kept.
  [[nodiscard]] Saved saveExplained(const std::filesystem::path& home) const;

  friend bool operator==(const Config&, const Config&) = default;
};

struct Config::Reading {
  FileState file;
  Config config;        // the file's content when present, the defaults otherwise
  std::string problem;  // why the file is ignored, in one line; empty unless ignored
};

struct Config::Decoded {
  std::optional<Config> config;
  std::string problem;  // empty when config is there
};

struct Config::Saved {
  std::error_code error;                        // empty on success
  std::optional<std::filesystem::path> keptAs;  // where the ignored file went
};

}  // namespace vorn
