#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The text values of a property list's top-level dictionary, by key. Values of
// other types (numbers, dates, arrays, nested dictionaries) are left out.
using PropertyListStrings = std::map<std::string, std::string, std::less<>>;

// Files larger than this are not read: no real Info.plist comes near it, and a
// hostile one must not exhaust memory.
inline constexpr std::uintmax_t kMaxPropertyListBytes = 16u * 1024u * 1024u;

// Parses property-list bytes in XML, binary ("bplist00") or OpenStep form.
// Nothing when the bytes are not a property list, the root is not a
// dictionary, or the document is nested or shared so deeply that reading it
// could exhaust the stack or memory. Never throws, never loops without end.
std::optional<PropertyListStrings> parsePropertyListStrings(std::string_view bytes);

// Reads and parses the regular file at path (links followed). Nothing when it
// cannot be opened, is not a regular file, exceeds kMaxPropertyListBytes or
// does not parse.
std::optional<PropertyListStrings> readPropertyListStrings(const std::filesystem::path& file);

// The text under key in bundle/"Contents/Info.plist", or nothing.
std::optional<std::string> infoPlistString(const std::filesystem::path& bundle, std::string_view key);

}  // namespace vorn
