#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class LineBreaks { trim, keep };

// Trims white space from both ends of UTF-8 text: ASCII spaces and tabs, the
// Unicode space separators, and, unless told to keep them, line breaks
// (LF, CR, VT, FF, NEL, U+2028, U+2029).
std::string_view trimWhitespace(std::string_view text, LineBreaks lineBreaks = LineBreaks::trim);

// Splits at every occurrence of sep; empty pieces are kept.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char sep);

// Splits at every occurrence of sep; empty pieces are dropped.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char sep);

// Appends one code point to out, encoded as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Replaces invalid UTF-8 sequences with U+FFFD, so the result is always valid.
std::string repairUtf8(std::string_view bytes);

// Whether the bytes are valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// Text from the file system or the user made safe to write to a terminal:
// every control character (C0, DEL and C1, which include ESC, newline,
// carriage return and tab), the line and paragraph separators and the
// bidirectional overrides and isolates, which would move, hide or reorder
// what follows, are written as escapes ("\n", "\r", "\t", "\x1b",
// "\u0085", "\u202e"), and so is every byte that is not valid UTF-8
// ("\xff"); a backslash is doubled ("\\"), so that no text is shown as
// another's escape. Everything else passes unchanged.
std::string escapeForTerminal(std::string_view text);

// The text inside single quotes as sh, bash, zsh and fish read it, every
// quote in it written as '\'' ("it's" becomes 'it'\''s').
std::string singleQuoted(std::string_view text);

// The text that escapeForTerminal shows as `shown` (its exact inverse, so a
// name can be typed back the way it is shown); nothing when `shown` holds a
// backslash that begins no escape of that form.
std::optional<std::string> unescapeTerminalText(std::string_view shown);

// Lower-cases UTF-8 text: ASCII directly, other letters by the C library's
// C.UTF-8 case table, whatever locale the process runs in.
std::string lowercaseUnicode(std::string_view text);

// The edits (insertions, deletions, substitutions of bytes) that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b);

}  // namespace vorn
