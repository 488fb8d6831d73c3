#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "prepare/key_file.hpp"

// Flatpak's key files (an installation's metadata, a sandbox's .flatpak-info)
// never crash the reader; every group parsed can be asked for any key, and a
// key asked of a group that is not there has no value.
VORN_FUZZ_TARGET(key_file_parse) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto file = vorn::KeyFile::parse(text);
  if (!file) return 0;
  for (const auto& group : file->groups()) {
    (void)file->value(group, "name");
    (void)file->value(group, "app");
  }
  if (file->value("\x01 no such group", "name")) __builtin_trap();
  return 0;
}
