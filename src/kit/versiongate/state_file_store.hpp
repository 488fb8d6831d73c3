#pragma once

#include <filesystem>

#include "versiongate/key_value_store.hpp"

namespace vorn {

// A store kept in one JSON file of the user's state folder, an object of
// string members. Every write replaces the file atomically, so a crash leaves
// the old or the new content. A file that is missing or does not decode reads
// as empty and is replaced at the next write; members that are not strings
// read as absent and are kept by writes. The operations of all instances in
// the process are serialised, so concurrent writes of different keys do not
// lose one another.
class StateFileStore final : public KeyValueStore {
 public:
  // The file at defaultPath().
  StateFileStore();
  explicit StateFileStore(std::filesystem::path file);

  // vorn/store.json in the running user's XDG state folder
  // (Environment::xdgFolder; ~/.local/state by default).
  static std::filesystem::path defaultPath();

  const std::filesystem::path& file() const { return file_; }

  std::optional<std::string> string(std::string_view key) const override;
  // Creates the folder (the last level private to the user) when needed.
  void set(std::optional<std::string> value, std::string_view key) override;

 private:
  std::filesystem::path file_;
};

}  // namespace vorn
