#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/printf.h>

namespace vorn {

// The string tables of one language and their fallback: a text is looked up in
// the user's language, then in English; a key with no text yields the key.
class StringBundle {
 public:
  // Reads "<lang>.json" and "en.json" from dir. Nothing when the folder or its
  // English table cannot be read or parsed.
  static std::optional<StringBundle> load(const std::filesystem::path& dir, std::string_view language);

  const std::filesystem::path& location() const { return location_; }
  const std::string& language() const { return language_; }
  std::string text(std::string_view key) const;
  // Keys of the English table, in sorted order.
  std::map<std::string, std::string, std::less<>> englishTable() const { return english_; }

 private:
  std::filesystem::path location_;
  std::string language_;
  std::map<std::string, std::string, std::less<>> primary_;
  std::map<std::string, std::string, std::less<>> english_;
};

namespace L10n {

// The library's bundle, located once per process beside the running program
// ("<exe>/../share/vorn/l10n"). A missing bundle is an installation defect: the
// process stops with "could not load resource bundle: from <location>".
const StringBundle& bundle();

// The language the user asked for through LC_ALL, LC_MESSAGES or LANG (the
// first one set), as two letters; "en" when none is set.
std::string preferredLanguage();

// The text for key, or the key itself when no table has it.
std::string t(std::string_view key);

// Formats values into the text of key with printf conversions (%s, %d). A text
// whose conversions do not fit the values is returned unformatted, never
// misread.
template <class... Args>
std::string t(std::string_view key, const Args&... args) {
  const std::string format = t(key);
  try {
    return fmt::sprintf(format, args...);
  } catch (const fmt::format_error&) {
    return format;
  }
}

}  // namespace L10n
}  // namespace vorn
