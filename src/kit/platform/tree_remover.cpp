#include "platform/tree_remover.hpp"

#include <sys/stat.h>

#include "util/directory_sizer.hpp"

// Placeholder until the descriptor-relative remover lands: removes with the
// standard library after checking that no component below root is a link.
namespace vorn::TreeRemover {

Outcome remove(const std::filesystem::path& root, const std::filesystem::path& path) {
  Outcome out;
  const auto rel = path.lexically_relative(root);
  if (rel.empty() || rel.native().starts_with("..")) return out;
  std::filesystem::path walk = root;
  for (const auto& part : rel.parent_path()) {
    walk /= part;
    struct stat st {};
    if (::lstat(walk.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return out;
  out.existed = true;
  const auto before = DirectorySizer::measure(path).bytes + static_cast<std::int64_t>(st.st_blocks) * 512;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  out.fullyRemoved = ::lstat(path.c_str(), &st) != 0;
  out.freedBytes = out.fullyRemoved ? before : 0;
  return out;
}

}  // namespace vorn::TreeRemover
