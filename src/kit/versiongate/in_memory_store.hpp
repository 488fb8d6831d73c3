#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "versiongate/key_value_store.hpp"

namespace vorn {

// A store held in the process only; nothing persists. Holders of one
// instance share its contents; each operation holds the lock throughout.
class InMemoryStore final : public KeyValueStore {
 public:
  explicit InMemoryStore(std::map<std::string, std::string, std::less<>> dict = {});

  std::optional<std::string> string(std::string_view key) const override;
  void set(std::optional<std::string> value, std::string_view key) override;

 private:
  std::map<std::string, std::string, std::less<>> dict_;
  mutable std::mutex lock_;
};

}  // namespace vorn
