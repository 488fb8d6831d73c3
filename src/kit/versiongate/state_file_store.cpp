#include "versiongate/state_file_store.hpp"

#include <mutex>
#include <nlohmann/json.hpp>

#include "model/environment.hpp"
#include "platform/atomic_file.hpp"
#include "platform/regular_file.hpp"

namespace vorn {
namespace {

using nlohmann::json;

// One lock for every instance: two stores may name the same file, and a
// write is a read-modify-replace of the whole file.
std::mutex& fileLock() {
  static std::mutex lock;
  return lock;
}

// The file's object; an empty one when it is missing or does not decode.
json readObject(const std::filesystem::path& file) {
  // Only a regular file of sensible size: a FIFO or a device under the name
  // must not block or exhaust the reader.
  const auto content = readRegularFile(file, 16 * 1024 * 1024);
  if (!content) return json::object();
  json doc = json::parse(*content, nullptr, /*allow_exceptions=*/false);
  return doc.is_object() ? doc : json::object();
}

}  // namespace

StateFileStore::StateFileStore() : StateFileStore(defaultPath()) {}

StateFileStore::StateFileStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path StateFileStore::defaultPath() {
  return Environment::currentXdgFolder(XdgFolder::state) / "vorn" / "store.json";
}

std::optional<std::string> StateFileStore::string(std::string_view key) const {
  const std::lock_guard guard(fileLock());
  const json doc = readObject(file_);
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void StateFileStore::set(std::optional<std::string> value, std::string_view key) {
  const std::lock_guard guard(fileLock());
  json doc = readObject(file_);
  if (value) {
    doc[std::string(key)] = std::move(*value);
  } else {
    const auto it = doc.find(key);
    if (it == doc.end()) return;
    doc.erase(it);
  }
  std::error_code ec;
  const auto folder = file_.parent_path();
  if (std::filesystem::create_directories(folder, ec)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  }
  // A store that cannot write keeps its old state (KeyValueStore's contract):
  // the version check then asks again next time.
  if (ec) return;
  (void)writeFileAtomically(file_, doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

}  // namespace vorn
