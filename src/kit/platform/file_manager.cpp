#include "platform/file_manager.hpp"

#include <cstdlib>
#include <string_view>

#include <gio/gio.h>

#include "platform/path_search.hpp"
#include "platform/process.hpp"

namespace vorn {
namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool showItem(const std::filesystem::path& path) {
  if (!isSet("DBUS_SESSION_BUS_ADDRESS")) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  bool shown = false;
  if (uri != nullptr) {
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", uri);
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""),
                                    nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr, &error);
    shown = reply != nullptr;
    if (reply != nullptr) g_variant_unref(reply);
    g_clear_error(&error);
    g_free(uri);
  }
  g_object_unref(bus);
  return shown;
}

}  // namespace

bool showInFileManager(const std::filesystem::path& path) {
  if (path.empty()) return false;
  if (showItem(path)) return true;
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) return false;
  const auto opener = findExecutableOnPath("xdg-open");
  if (!opener) return false;
  const ProcessResult result = runProcess(*opener, {path.parent_path().string()}, StdStreams::discard);
  return result.started && result.exitStatus == 0;
}

}  // namespace vorn
