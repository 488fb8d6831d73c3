#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/safety_guard.hpp"
#include "fuzz/fuzz_bytes.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {
namespace fs = std::filesystem;

// Paths are built below a folder that does not exist, from names that exist
// nowhere, so the only real prefix is "/": resolving links then changes
// nothing, and the guard's answer must follow from the path's lexical normal
// form and the rule's string checks alone.
constexpr const char* kBase = "/nonexistent-vorn-fuzz";
const std::vector<std::string> kNames{"q", "qr", "h", ".", "..", ""};

bool namesExistNowhere() {
  struct stat st {};
  for (const char* p : {"/q", "/qr", "/h", "/nonexistent-vorn-fuzz"}) {
    if (::lstat(p, &st) == 0) return false;
  }
  return true;
}

fs::path path(vorn::fuzz::Bytes& in) {
  if (in.chance(16)) return {};
  std::string p = in.chance(4) ? "" : kBase;
  for (std::size_t n = in.pick(5); n > 0; --n) p += "/" + in.from(kNames);
  if (p.empty() || in.chance(6)) p += "/";
  return p;
}

std::vector<fs::path> paths(vorn::fuzz::Bytes& in, std::size_t most) {
  std::vector<fs::path> out;
  for (std::size_t n = in.pick(most + 1); n > 0; --n) out.push_back(path(in));
  return out;
}

// "." dropped, ".." folded ("/.." is "/"), no trailing or doubled "/".
std::optional<std::string> lexicalForm(const fs::path& p) {
  if (p.empty()) return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  const std::string text = p.native() + "/";
  for (const char c : text) {
    if (c != '/') {
      part += c;
      continue;
    }
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  std::string out;
  for (const auto& s : parts) out += "/" + s;
  return out.empty() ? "/" : out;
}

bool below(const std::string& p, const std::string& folder) {
  if (folder == "/") return p.size() > 1;
  return p.size() > folder.size() + 1 && p.starts_with(folder) && p[folder.size()] == '/';
}

// The file-system root is never an admitting root: it would admit every path.
std::optional<std::string> referenceRoot(const std::string& p, const vorn::SafetyGuard& guard) {
  for (const auto& root : guard.allowedRoots()) {
    if (const auto r = lexicalForm(root); r && *r != "/" && below(p, *r)) return r;
  }
  return std::nullopt;
}

bool referenceDeletable(const fs::path& candidate, const vorn::SafetyGuard& guard) {
  const auto p = lexicalForm(candidate);
  if (!p || !referenceRoot(*p, guard)) return false;
  if (lexicalForm(guard.home()) == p) return false;
  for (const auto* list : {&guard.protectedPaths(), &guard.extraExclusions()}) {
    for (const auto& entry : *list) {
      const auto q = lexicalForm(entry);
      if (q && (*q == *p || below(*p, *q) || below(*q, *p))) return false;
    }
  }
  return true;
}

}  // namespace

// The guard agrees with a model of its rule built on lexical normal forms:
// the same normal form, the same admitting root, the same answer.
VORN_FUZZ_TARGET(safety_guard) {
  static const bool usable = namesExistNowhere();
  if (!usable) return 0;
  vorn::fuzz::Bytes in(data, size);
  const fs::path home = path(in);
  auto roots = paths(in, 3);
  auto protectedPaths = paths(in, 2);
  auto exclusions = paths(in, 2);
  const vorn::SafetyGuard guard(home, std::move(roots), std::move(protectedPaths), std::move(exclusions));
  for (std::size_t n = in.pick(4) + 1; n > 0; --n) {
    const fs::path candidate = path(in);
    const auto normal = vorn::SafetyGuard::normalForm(candidate);
    const auto expected = lexicalForm(candidate);
    if (normal.has_value() != expected.has_value() || (normal && normal->native() != *expected)) __builtin_trap();
    const auto root = guard.admittingRoot(candidate);
    const auto expectedRoot = expected ? referenceRoot(*expected, guard) : std::nullopt;
    if (root.has_value() != expectedRoot.has_value() || (root && root->native() != *expectedRoot)) __builtin_trap();
    if (guard.isDeletable(candidate) != referenceDeletable(candidate, guard)) __builtin_trap();
  }
  return 0;
}
