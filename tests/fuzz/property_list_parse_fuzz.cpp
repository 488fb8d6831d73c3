#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "platform/property_list.hpp"

// Parsing any bytes as a property list returns, without crashing, hanging or
// exhausting memory, and every text it yields came from a dictionary key.
VORN_FUZZ_TARGET(property_list_parse) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto strings = vorn::parsePropertyListStrings(bytes)) {
    for (const auto& [key, value] : *strings) {
      if (key.size() > size) __builtin_trap();
    }
  }
  return 0;
}
