#include "util/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

TEST(Text, EscapeForTerminalShowsEveryControlAndLeavesTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain name", "plain name"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},  // letters of any script
      {"a\\b", "a\\b"},
      {"react-native-\x1b[2J", "react-native-\\x1b[2J"},
      {"two\nlines\rback\ttab", "two\\nlines\\rback\\ttab"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b"
       "31m",
       "c1 \\u009b31m"},  // the one-byte form of ESC [
      {"\xe2\x80\xae"
       "txt.exe",
       "\\u202etxt.exe"},  // right-to-left override
      {"line\xe2\x80\xa8sep", "line\\u2028sep"},
      {"bad \xff\xfe utf", "bad \\xff\\xfe utf"},
      {"cut \xe6\x97", "cut \\xe6\\x97"},
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(escapeForTerminal(raw), shown) << shown;
}

}  // namespace
}  // namespace vorn
