#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scanner.hpp"
#include "fuzz/fuzz_bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "support/reference_dedup.hpp"

namespace {

// A folder that does not exist: every measurement of a reduced target is one
// failed stat, and ".." never climbs above it.
constexpr const char* kBase = "/nonexistent-vorn-fuzz";

std::string path(vorn::fuzz::Bytes& in) {
  static const std::vector<std::string> names{"a", "b", "bc", "b c"};
  std::string p = kBase;
  int depth = 0;
  for (std::size_t n = in.pick(6); n > 0; --n) {
    switch (in.pick(8)) {
      case 0:
        p += "/.";
        break;
      case 1:
        // Only ever undoes a component added here.
        p += depth > 0 ? "/.." : "/.";
        depth -= depth > 0 ? 1 : 0;
        break;
      case 2:
        p += "/";
        [[fallthrough]];
      default:
        p += "/" + in.from(names);
        ++depth;
    }
  }
  if (in.chance(6)) p += "/";
  return p;
}

vorn::CleanTarget target(vorn::fuzz::Bytes& in) {
  static const std::vector<std::string> ids{"a", "b", "ab", "B", "a/b", "", "\xc3\xa9", "z"};
  static const std::vector<std::string> notes{"", "own"};
  const std::string id = in.from(ids);
  if (in.chance(8)) {
    return vorn::CleanTarget(id, "tool", vorn::Family::jsPackages, vorn::CleanKind::command("rm -rf " + path(in)), 0,
                             vorn::Reversibility::userData, vorn::RegenCost::redownload, vorn::Level::moderate, "");
  }
  std::vector<std::filesystem::path> paths;
  for (std::size_t n = in.pick(5); n > 0; --n) paths.emplace_back(path(in));
  const auto size = static_cast<std::int64_t>(in.pick(4)) * 1000;
  return vorn::CleanTarget(id, "name", vorn::Family::devMisc, vorn::CleanKind::path(std::move(paths)), size,
                           vorn::Reversibility::regenerable, vorn::RegenCost::rebuild, vorn::Level::safe,
                           in.from(notes));
}

}  // namespace

// The indexed de-duplication agrees with the plain nested rule on any list of
// targets built from the bytes.
VORN_FUZZ_TARGET(scanner_dedup) {
  vorn::fuzz::Bytes in(data, size);
  std::vector<vorn::CleanTarget> targets;
  for (std::size_t n = in.pick(12); n > 0; --n) targets.push_back(target(in));
  if (vorn::test::describe(vorn::Scanner::dedup(targets)) !=
      vorn::test::describe(vorn::test::referenceDedup(targets))) {
    __builtin_trap();
  }
  return 0;
}
