#include "util/text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

TEST(Text, EscapeForTerminalShowsEveryControlAndLeavesTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain name", "plain name"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},  // letters of any script
      {"a\\b", "a\\\\b"},  // doubled, so that it reads as no escape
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
  for (const auto& [raw, shown] : cases) {
    EXPECT_EQ(escapeForTerminal(raw), shown) << shown;
    EXPECT_EQ(unescapeTerminalText(shown), raw) << shown;  // and typed back
  }
  EXPECT_EQ(unescapeTerminalText("a\\n\\\\n"), "a\n\\n");
  for (const std::string bad : {"end\\", "\\q", "\\x4", "\\xzz", "\\u12", "\\u12g4"}) {
    EXPECT_EQ(unescapeTerminalText(bad), std::nullopt) << bad;
  }
}

// The command-line tool sets no locale and the tray sets the user's: letters
// fold alike under either.
TEST(Text, LowercaseIsTheSameInEveryLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"\xc3\x89"
       "COLE Caf\xc3\x89",
       "\xc3\xa9"
       "cole caf\xc3\xa9"},                                                                      // É
      {"\xce\x94\xce\x95\xce\x9b\xce\xa4\xce\x91", "\xce\xb4\xce\xb5\xce\xbb\xcf\x84\xce\xb1"},  // ΔΕΛΤΑ
      {"\xd0\x96", "\xd0\xb6"},                                                                  // Ж
      {"ASCII-Only_9", "ascii-only_9"},
      {"bad \xff byte", "bad \xff byte"},
  };
  for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    for (const auto& [text, lowered] : cases) EXPECT_EQ(lowercaseUnicode(text), lowered) << locale << ": " << text;
  }
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace vorn
