#pragma once

#include <memory>
#include <vector>

#include "versiongate/key_value_store.hpp"

namespace vorn {

// Several stores kept as one, the first in the list being the primary:
// reading takes the first value found and copies it into every store that
// holds nothing for the key (a store holding a different value keeps it);
// writing goes to every store in list order.
class CompositeStore final : public KeyValueStore {
 public:
  // Null entries are dropped.
  explicit CompositeStore(std::vector<std::shared_ptr<KeyValueStore>> stores);

  const std::vector<std::shared_ptr<KeyValueStore>>& stores() const { return stores_; }

  // Also repairs the stores that lack the value found; nothing is written
  // when no store holds one.
  std::optional<std::string> string(std::string_view key) const override;
  void set(std::optional<std::string> value, std::string_view key) override;

 private:
  std::vector<std::shared_ptr<KeyValueStore>> stores_;
};

}  // namespace vorn
