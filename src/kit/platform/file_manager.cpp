#include "platform/file_manager.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include <gio/gio.h>

#include "platform/library_symbol.hpp"
#include "platform/path_search.hpp"
#include "platform/process.hpp"

namespace vorn {
namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// GIO is loaded when a path is first shown, not when the process starts: with
// the libraries it depends on it costs every process about 2 ms to load and
// set up, a fifth of a scan of an empty home, while most never show a path.
// Only the calls below are used; the rest comes from GLib, which is linked.
struct Gio {
  decltype(&::g_bus_get_sync) busGet = nullptr;
  decltype(&::g_dbus_connection_call_sync) call = nullptr;
  decltype(&::g_object_unref) unref = nullptr;
};

// The library, loaded once; nothing when it cannot be loaded.
const Gio* gio() {
  static const std::optional<Gio> loaded = []() -> std::optional<Gio> {
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    Gio g;
    // g_object_unref is GObject's, found through GIO's own dependencies.
    if (!bindSymbol(library, "g_bus_get_sync", g.busGet) ||
        !bindSymbol(library, "g_dbus_connection_call_sync", g.call) ||
        !bindSymbol(library, "g_object_unref", g.unref)) {
      return std::nullopt;  // kept loaded: nothing of it runs
    }
    return g;
  }();
  return loaded ? &*loaded : nullptr;
}

bool showItem(const std::filesystem::path& path) {
  if (!isSet("DBUS_SESSION_BUS_ADDRESS")) return false;
  const Gio* g = gio();
  if (g == nullptr) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g->busGet(G_BUS_TYPE_SESSION, nullptr, &error);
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
    GVariant* reply = g->call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                              "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
                              G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr, &error);
    shown = reply != nullptr;
    if (reply != nullptr) g_variant_unref(reply);
    g_clear_error(&error);
    g_free(uri);
  }
  g->unref(bus);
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
