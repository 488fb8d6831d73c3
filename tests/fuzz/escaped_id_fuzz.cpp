#include <string>
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "util/text.hpp"

// An id as the command line shows it decodes back to the id, whatever bytes a
// folder's name holds; what is shown holds no control character and is valid
// UTF-8; and any text the decoder accepts names one id that shows the same way
// again.
VORN_FUZZ_TARGET(escaped_id) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string shown = vorn::escapeForTerminal(bytes);
  if (!vorn::isValidUtf8(shown)) __builtin_trap();
  for (const char c : shown) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) __builtin_trap();
  }
  const auto back = vorn::unescapeTerminalText(shown);
  if (!back || *back != bytes) __builtin_trap();
  if (const auto typed = vorn::unescapeTerminalText(bytes)) {
    const auto again = vorn::unescapeTerminalText(vorn::escapeForTerminal(*typed));
    if (!again || *again != *typed) __builtin_trap();
  }
  return 0;
}
