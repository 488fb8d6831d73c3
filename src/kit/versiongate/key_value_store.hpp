#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// A small persistent map of strings. Neither operation reports errors: a
// store that cannot read behaves as if the key were absent, and a store that
// cannot write keeps its old state. Implementations are safe to call from
// several threads at once; they are shared by their holders through
// std::shared_ptr, since the data lives behind them, not in the object.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  // The value stored under key, or nothing.
  virtual std::optional<std::string> string(std::string_view key) const = 0;
  // A present value replaces whatever key held; an absent value removes key.
  virtual void set(std::optional<std::string> value, std::string_view key) = 0;
};

}  // namespace vorn
