#include "versiongate/composite_store.hpp"

namespace vorn {

CompositeStore::CompositeStore(std::vector<std::shared_ptr<KeyValueStore>> stores) : stores_(std::move(stores)) {
  std::erase(stores_, nullptr);
}

std::optional<std::string> CompositeStore::string(std::string_view key) const {
  std::optional<std::string> found;
  for (const auto& store : stores_) {
    found = store->string(key);
    if (found) break;
  }
  if (!found) return std::nullopt;
  // Each store is read again rather than trusting the first pass, so one that
  // gained a value meanwhile is not overwritten.
  for (const auto& store : stores_) {
    if (!store->string(key)) store->set(found, key);
  }
  return found;
}

void CompositeStore::set(std::optional<std::string> value, std::string_view key) {
  for (const auto& store : stores_) store->set(value, key);
}

}  // namespace vorn
