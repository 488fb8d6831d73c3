#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::Format {

// The one way sizes are written for people: base 1024, two decimals, units
// B, KB, MB, GB, TB; "0 B" for anything below 1.
std::string bytes(std::int64_t count);

// A size as a person writes it ("500MB", "1.5 GiB", "4096"): a number, then
// a unit of powers of 1024 (K, KB, KiB, M, MB, MiB, G, GB, GiB, T, TB, TiB,
// B or none for bytes, any letter case), rounded up to whole bytes. Nothing
// for anything else, for less than 1 byte and for more than 64 bits hold.
std::optional<std::int64_t> parseBytes(std::string_view text);

}  // namespace vorn::Format
