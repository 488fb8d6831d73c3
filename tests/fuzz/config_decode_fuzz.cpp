#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "model/config.hpp"

// Decoding arbitrary bytes never crashes; whatever decodes survives a round trip.
VORN_FUZZ_TARGET(config_decode) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto config = vorn::Config::decode(text)) {
    const auto again = vorn::Config::decode(config->encoded());
    if (!again || !(*again == *config)) __builtin_trap();
  }
  return 0;
}
