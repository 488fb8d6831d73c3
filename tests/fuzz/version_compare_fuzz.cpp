#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "versiongate/version_gate.hpp"

// Version comparison is a strict weak order over any three texts (the input
// split at its first two newlines): never a is older than a, never both a
// older than b and b older than a, older-than is transitive, and versions that
// compare equal compare alike with any third. The whole input, read as the
// minimum-version document, decodes without crashing, and what decodes
// survives a round trip.
VORN_FUZZ_TARGET(version_compare) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (const auto info = vorn::MinVersionInfo::decode(rest)) {
    const auto again = vorn::MinVersionInfo::decode(info->encoded());
    if (!again || !(*again == *info)) __builtin_trap();
  }
  std::string_view v[3];
  for (int i = 0; i < 2; ++i) {
    const auto cut = rest.find('\n');
    v[i] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  v[2] = rest;
  const auto older = [](std::string_view a, std::string_view b) { return vorn::VersionGate::isOlder(a, b); };
  for (int i = 0; i < 3; ++i) {
    if (older(v[i], v[i])) __builtin_trap();
    for (int j = 0; j < 3; ++j) {
      if (older(v[i], v[j]) && older(v[j], v[i])) __builtin_trap();
      for (int k = 0; k < 3; ++k) {
        if (older(v[i], v[j]) && older(v[j], v[k]) && !older(v[i], v[k])) __builtin_trap();
        const bool equal = !older(v[i], v[j]) && !older(v[j], v[i]);
        if (equal && (older(v[i], v[k]) != older(v[j], v[k]) || older(v[k], v[i]) != older(v[k], v[j]))) {
          __builtin_trap();
        }
      }
    }
  }
  return 0;
}
