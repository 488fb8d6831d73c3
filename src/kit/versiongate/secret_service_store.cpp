#include "versiongate/secret_service_store.hpp"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "model/environment.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

// The items' kind; lookups match it, so other programs' items that happen to
// carry the same attributes are never read or replaced.
const SecretSchema* schema() {
  static const SecretSchema value = [] {
    SecretSchema kind{};  // the unused attribute slots and reserved fields zeroed
    kind.name = "dev.vorn.KeyValue";
    kind.flags = SECRET_SCHEMA_NONE;
    kind.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    kind.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return kind;
  }();
  return &value;
}

// Whether the session bus is where GLib would look without starting one:
// the address in the environment, or the per-user socket of a systemd or
// dbus-broker session. Without either GLib would try to launch a bus.
bool sessionBusConfigured() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
    return true;
  }
  const auto runtime = Environment::currentRuntimeFolder();
  if (!runtime) return false;
  struct stat st {};
  return ::stat((*runtime / "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A cancellable that cancels itself when the operation using it has not
// finished within the time-out; libsecret's blocking calls return promptly
// once it is cancelled.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout)
      : cancellable_(g_cancellable_new()), watchdog_([this, timeout] {
          std::unique_lock lock(mutex_);
          if (!finished_.wait_for(lock, timeout, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        }) {}

  ~Deadline() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_one();
    watchdog_.join();
    g_object_unref(cancellable_);
  }

  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread watchdog_;  // last, so it starts after the members it uses
};

// The attributes naming one item; the strings must outlive the table.
class Attributes {
 public:
  Attributes(const std::string& service, const std::string& account)
      : table_(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table_, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table_, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  }
  ~Attributes() { g_hash_table_unref(table_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;

  GHashTable* table() const { return table_; }

 private:
  GHashTable* table_;
};

}  // namespace

SecretServiceStore::SecretServiceStore(std::string service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {}

std::optional<std::string> SecretServiceStore::string(std::string_view key) const {
  if (!sessionBusConfigured()) return std::nullopt;
  const std::string account(key);
  const Attributes attributes(service_, account);
  const Deadline deadline(timeout_);
  GError* error = nullptr;
  SecretValue* value =
      secret_password_lookupv_binary_sync(schema(), attributes.table(), deadline.cancellable(), &error);
  g_clear_error(&error);
  if (value == nullptr) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string text(bytes, length);
  secret_value_unref(value);
  if (!isValidUtf8(text)) return std::nullopt;
  return text;
}

void SecretServiceStore::set(std::optional<std::string> value, std::string_view key) {
  if (!sessionBusConfigured()) return;
  const std::string account(key);
  const Attributes attributes(service_, account);
  const Deadline deadline(timeout_);
  GError* error = nullptr;
  if (!value) {
    secret_password_clearv_sync(schema(), attributes.table(), deadline.cancellable(), &error);
  } else {
    // Storing replaces an item with the same attributes, so a failed write
    // leaves the old value in place.
    SecretValue* secret = secret_value_new(value->data(), static_cast<gssize>(value->size()), "text/plain");
    const std::string label = service_ + " " + account;
    secret_password_storev_binary_sync(schema(), attributes.table(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret,
                                       deadline.cancellable(), &error);
    secret_value_unref(secret);
  }
  g_clear_error(&error);
}

}  // namespace vorn
