#include "util/text.hpp"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorn {
namespace {

// Decodes one UTF-8 sequence at text[i]; returns the code point and its length,
// or nothing when the bytes there are not a valid sequence.
std::optional<std::pair<char32_t, size_t>> decodeAt(std::string_view text, size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return std::pair{char32_t{b0}, size_t{1}};
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + len > text.size()) return std::nullopt;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return std::pair{cp, len};
}

bool isLineBreak(char32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isHorizontalSpace(char32_t c) {
  return c == 0x20 || c == 0x09 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string_view trimWhitespace(std::string_view text, LineBreaks lineBreaks) {
  const auto isSpace = [&](char32_t c) {
    return isHorizontalSpace(c) || (lineBreaks == LineBreaks::trim && isLineBreak(c));
  };
  size_t begin = 0;
  while (begin < text.size()) {
    const auto d = decodeAt(text, begin);
    if (!d || !isSpace(d->first)) break;
    begin += d->second;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last sequence.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    const auto d = decodeAt(text, start);
    if (!d || start + d->second != end || !isSpace(d->first)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char sep) {
  auto pieces = splitKeepingEmpty(text, sep);
  std::erase_if(pieces, [](std::string_view p) { return p.empty(); });
  return pieces;
}

std::string repairUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    if (const auto d = decodeAt(bytes, i)) {
      out.append(bytes.substr(i, d->second));
      i += d->second;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto d = decodeAt(bytes, i);
    if (!d) return false;
    i += d->second;
  }
  return true;
}

namespace {

bool needsEscape(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string escapeForTerminal(std::string_view text) {
  // Each escape begins with a backslash, so a backslash of the text is
  // doubled: that keeps unescapeTerminalText an exact inverse.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto d = decodeAt(text, i);
    if (!d) {
      const auto byte = static_cast<unsigned char>(text[i++]);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      continue;
    }
    const char32_t c = d->first;
    if (c == '\\') {
      out += "\\\\";
    } else if (!needsEscape(c)) {
      out.append(text.substr(i, d->second));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x80) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
    i += d->second;
  }
  return out;
}

std::optional<std::string> unescapeTerminalText(std::string_view shown) {
  const auto hex = [&](std::size_t at, std::size_t digits) -> std::optional<std::uint32_t> {
    if (at + digits > shown.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const char h = shown[at + k];
      const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
  };
  std::string out;
  out.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size();) {
    if (shown[i] != '\\') {
      out += shown[i++];
      continue;
    }
    if (i + 1 >= shown.size()) return std::nullopt;
    switch (shown[i + 1]) {
      case '\\':
        out += '\\';
        i += 2;
        break;
      case 'n':
        out += '\n';
        i += 2;
        break;
      case 'r':
        out += '\r';
        i += 2;
        break;
      case 't':
        out += '\t';
        i += 2;
        break;
      case 'x': {
        const auto byte = hex(i + 2, 2);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        i += 4;
        break;
      }
      case 'u': {
        const auto code = hex(i + 2, 4);
        if (!code) return std::nullopt;
        appendUtf8(out, static_cast<char32_t>(*code));
        i += 6;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

namespace {

// C.UTF-8: the C library's Unicode letter cases, with no language's rules.
// Made once and kept for the life of the process.
locale_t foldingLocale() {
  static const locale_t fixed = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return fixed;
}

}  // namespace

std::string lowercaseUnicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto d = decodeAt(text, i);
    if (!d) {
      out += text[i++];
      continue;
    }
    char32_t c = d->first;
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    } else {
      // Under a fixed locale, never the process's: the command-line tool
      // sets none (so "C", which folds ASCII only) while Qt sets the user's,
      // and both must fold alike. The C library's wide characters are UTF-32.
      if (const locale_t fixed = foldingLocale(); fixed != locale_t{}) {
        c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), fixed));
      }
    }
    appendUtf8(out, c);
    i += d->second;
  }
  return out;
}

std::string singleQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace vorn
