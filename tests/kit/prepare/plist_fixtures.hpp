#pragma once

#include <plist/plist.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_tree.hpp"

namespace vorn::test {

// The XML property list of a dictionary of text values.
inline std::string xmlPlist(const std::map<std::string, std::string>& values) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : values) xml += "  <key>" + key + "</key><string>" + value + "</string>\n";
  return xml + "</dict>\n</plist>\n";
}

// The same dictionary as a binary property list, written by libplist.
inline std::string binaryPlist(const std::map<std::string, std::string>& values) {
  plist_t root = plist_new_dict();
  for (const auto& [key, value] : values) plist_dict_set_item(root, key.c_str(), plist_new_string(value.c_str()));
  char* data = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &data, &length);
  std::string bytes(data, length);
  plist_to_bin_free(data);
  plist_free(root);
  return bytes;
}

// An application bundle at rel with the given Info.plist bytes; returns its path.
inline std::filesystem::path makeBundle(const TempTree& tree, const std::filesystem::path& rel,
                                        const std::string& infoPlist) {
  tree.write(rel / "Contents" / "Info.plist", infoPlist);
  return tree / rel;
}

}  // namespace vorn::test
