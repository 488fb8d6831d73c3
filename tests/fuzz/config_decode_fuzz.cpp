#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "model/config.hpp"

// Decoding arbitrary bytes never crashes; whatever decodes survives a round
// trip, and whatever does not says why.
VORN_FUZZ_TARGET(config_decode) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vorn::Config::Decoded explained = vorn::Config::decodeExplained(text);
  if (explained.config.has_value() == !explained.problem.empty()) __builtin_trap();
  if (const auto& config = explained.config) {
    const auto again = vorn::Config::decode(config->encoded());
    if (!again || !(*again == *config)) __builtin_trap();
  }
  return 0;
}
