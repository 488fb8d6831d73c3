#include "versiongate/in_memory_store.hpp"

namespace vorn {

InMemoryStore::InMemoryStore(std::map<std::string, std::string, std::less<>> dict) : dict_(std::move(dict)) {}

std::optional<std::string> InMemoryStore::string(std::string_view key) const {
  const std::lock_guard guard(lock_);
  const auto it = dict_.find(key);
  if (it == dict_.end()) return std::nullopt;
  return it->second;
}

void InMemoryStore::set(std::optional<std::string> value, std::string_view key) {
  const std::lock_guard guard(lock_);
  if (!value) {
    if (const auto it = dict_.find(key); it != dict_.end()) dict_.erase(it);
    return;
  }
  if (const auto it = dict_.find(key); it != dict_.end()) {
    it->second = std::move(*value);
  } else {
    dict_.emplace(std::string(key), std::move(*value));
  }
}

}  // namespace vorn
