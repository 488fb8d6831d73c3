#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// A desktop-style key file ("[Group]" headers, "key=value" lines, "#"
// comments), as Flatpak writes its configuration and sandbox information.
// Read through GLib's key-file parser; an immutable value.
class KeyFile {
 public:
  // Nothing when the text is not a key file.
  static std::optional<KeyFile> parse(std::string_view text);

  // The groups in file order.
  const std::vector<std::string>& groups() const { return groups_; }
  // The unescaped value of key in group, if present.
  std::optional<std::string> value(std::string_view group, std::string_view key) const;

 private:
  std::vector<std::string> groups_;
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace vorn
