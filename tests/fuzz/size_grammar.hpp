#pragma once

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "util/text.hpp"

namespace vorn::fuzz {

// What a written size or share is, by the grammar the error messages promise,
// written apart from the parsers: a decimal number ("20", "2.5", ".5", "1."),
// then a share ("%", strictly between 0 and 100) or a size unit (none, B, K,
// KB, KiB, M… to TiB, any letter case; at least one byte, below 2^63 bytes),
// with white space around and between.
enum class Written { neither, size, share };

inline Written promisedAs(std::string_view raw) {
  const std::string_view text = trimWhitespace(raw);
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return Written::neither;
  const std::string number(text.substr(0, i));
  errno = 0;
  const double value = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE) return Written::neither;  // beyond what a double holds, either way
  std::string unit(trimWhitespace(text.substr(i)));
  for (char& c : unit) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (unit == "%") return value > 0 && value < 100 ? Written::share : Written::neither;
  static constexpr std::array<std::string_view, 5> kPrefixes{"", "k", "m", "g", "t"};
  for (std::size_t power = 0; power < kPrefixes.size(); ++power) {
    const std::string p(kPrefixes[power]);
    const bool matches =
        power == 0 ? (unit.empty() || unit == "b") : (unit == p || unit == p + "b" || unit == p + "ib");
    if (!matches) continue;
    const double bytes = std::ceil(value * std::pow(1024.0, static_cast<double>(power)));
    const bool fits = bytes >= 1 && bytes < static_cast<double>(std::numeric_limits<std::int64_t>::max());
    return fits ? Written::size : Written::neither;
  }
  return Written::neither;
}

}  // namespace vorn::fuzz
