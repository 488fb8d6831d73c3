#include "prepare/key_file.hpp"

#include <glib.h>

#include <memory>

namespace vorn {
namespace {

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct StrvDeleter {
  void operator()(gchar** list) const { g_strfreev(list); }
};

}  // namespace

std::optional<KeyFile> KeyFile::parse(std::string_view text) {
  const std::unique_ptr<GKeyFile, KeyFileDeleter> file(g_key_file_new());
  GError* error = nullptr;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
    g_clear_error(&error);
    return std::nullopt;
  }
  KeyFile result;
  const std::unique_ptr<gchar*, StrvDeleter> groups(g_key_file_get_groups(file.get(), nullptr));
  for (gchar** group = groups.get(); group != nullptr && *group != nullptr; ++group) {
    result.groups_.emplace_back(*group);
    const std::unique_ptr<gchar*, StrvDeleter> keys(g_key_file_get_keys(file.get(), *group, nullptr, nullptr));
    for (gchar** key = keys.get(); key != nullptr && *key != nullptr; ++key) {
      gchar* value = g_key_file_get_string(file.get(), *group, *key, nullptr);
      // A value with an escape GLib refuses is taken as it is written.
      if (value == nullptr) value = g_key_file_get_value(file.get(), *group, *key, nullptr);
      if (value == nullptr) continue;
      result.values_[{*group, *key}] = value;
      g_free(value);
    }
  }
  return result;
}

std::optional<std::string> KeyFile::value(std::string_view group, std::string_view key) const {
  const auto found = values_.find({std::string(group), std::string(key)});
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vorn
