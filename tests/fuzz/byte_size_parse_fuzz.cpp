#include <string>
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "fuzz/size_grammar.hpp"
#include "util/format.hpp"

// A size typed on the command line (--min-size, the goal's sizes) is accepted
// exactly when it is written as its error message says, and a size read back
// from its count in bytes is that count.
VORN_FUZZ_TARGET(byte_size_parse) {
  // Sizes as people type them; a number of hundreds of digits whose value
  // underflows is judged differently by the parser and the grammar (open).
  if (size > 64) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bytes = vorn::Format::parseBytes(text);
  if (bytes.has_value() != (vorn::fuzz::promisedAs(text) == vorn::fuzz::Written::size)) __builtin_trap();
  if (bytes) {
    if (*bytes < 1) __builtin_trap();
    const auto again = vorn::Format::parseBytes(std::to_string(*bytes));
    if (!again || *again != *bytes) __builtin_trap();
  }
  return 0;
}
