// Property lists come in three forms: XML and binary, which libplist reads,
// and the older OpenStep text form, which this libplist version does not know
// and which is read here (only as far as the top-level dictionary's text
// values; nested values are skipped without building anything).
//
// libplist builds and frees its trees recursively, and its binary reader
// follows object references without remembering shared ones. A hostile file
// could therefore exhaust the stack (deep nesting) or memory and time (an
// object referenced many times expands exponentially). Before handing bytes to
// libplist we bound both, with a pass that allocates nothing per byte:
// - XML: the tag nesting depth, counted as libplist's tokenizer sees tags
//   (processing instructions, comments, declarations and CDATA sections are
//   skipped), and the number of tags;
// - binary: a walk of the object graph from the top object through the
//   offset table, rejecting cycles, depth beyond the limit and more expanded
//   objects than the node limit.
// Texts holding a NUL character are refused as well: libplist asserts on them
// when handing them out.
#include "platform/property_list.hpp"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/regular_file.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

constexpr std::size_t kMaxDepth = 256;
constexpr std::uint64_t kMaxNodes = 200'000;

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.size() >= at && text.substr(at).starts_with(prefix);
}

// ---- XML -------------------------------------------------------------------

// Whether libplist may safely be handed this XML: nesting within kMaxDepth and
// at most 2 * kMaxNodes tags. Unterminated constructs count as unsafe.
bool xmlIsBounded(std::string_view xml) {
  std::size_t depth = 0;
  std::uint64_t tags = 0;
  std::size_t i = 0;
  const auto skipPast = [&](std::string_view terminator) {
    const auto end = xml.find(terminator, i);
    if (end == std::string_view::npos) return false;
    i = end + terminator.size();
    return true;
  };
  while ((i = xml.find('<', i)) != std::string_view::npos) {
    if (++tags > 2 * kMaxNodes) return false;
    if (startsWith(xml, i, "<?")) {
      if (!skipPast("?>")) return false;
    } else if (startsWith(xml, i, "<!--")) {
      i += 4;
      if (!skipPast("-->")) return false;
    } else if (startsWith(xml, i, "<![CDATA[")) {
      if (!skipPast("]]>")) return false;
    } else if (startsWith(xml, i, "<!")) {
      const auto close = xml.find('>', i);
      const auto bracket = xml.find('[', i);
      if (close == std::string_view::npos) return false;
      if (!(bracket < close ? skipPast("]>") : skipPast(">"))) return false;
    } else if (startsWith(xml, i, "</")) {
      if (depth > 0) --depth;
      if (!skipPast(">")) return false;
    } else {
      const auto close = xml.find('>', i);
      if (close == std::string_view::npos) return false;
      if (xml[close - 1] != '/' && ++depth > kMaxDepth) return false;
      i = close + 1;
    }
  }
  return true;
}

// ---- binary ----------------------------------------------------------------

std::uint64_t readBigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < width; ++k) value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

// Walks the object graph of a "bplist00" document without recursion. True when
// the trailer and offset table are consistent, no object refers back to one of
// its ancestors, nesting stays within kMaxDepth and the tree libplist would
// build (shared objects copied at every reference) has at most kMaxNodes nodes.
bool binaryIsBounded(std::string_view bytes) {
  constexpr std::size_t kHeader = 8;
  constexpr std::size_t kTrailer = 32;
  if (bytes.size() < kHeader + kTrailer) return false;
  const std::size_t trailer = bytes.size() - kTrailer;
  const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
  const std::size_t refSize = static_cast<unsigned char>(bytes[trailer + 7]);
  const std::uint64_t objectCount = readBigEndian(bytes, trailer + 8, 8);
  const std::uint64_t topObject = readBigEndian(bytes, trailer + 16, 8);
  const std::uint64_t tableOffset = readBigEndian(bytes, trailer + 24, 8);
  const auto validWidth = [](std::size_t w) { return w == 1 || w == 2 || w == 4 || w == 8; };
  if (!validWidth(offsetSize) || !validWidth(refSize)) return false;
  if (objectCount == 0 || topObject >= objectCount) return false;
  if (tableOffset < kHeader || tableOffset > trailer) return false;
  if (objectCount > (trailer - tableOffset) / offsetSize) return false;

  const auto objectOffset = [&](std::uint64_t index) -> std::optional<std::size_t> {
    const std::uint64_t at =
        readBigEndian(bytes, static_cast<std::size_t>(tableOffset + index * offsetSize), offsetSize);
    if (at < kHeader || at >= tableOffset) return std::nullopt;
    return static_cast<std::size_t>(at);
  };

  // The count of a container or string whose marker is at `at`: the marker's
  // low nibble, or when that is 0xF an integer object right after it. Sets
  // `pos` to where the contents begin.
  const auto countAt = [&](std::size_t at, std::size_t& pos) -> std::optional<std::uint64_t> {
    std::uint64_t count = static_cast<unsigned char>(bytes[at]) & 0x0F;
    pos = at + 1;
    if (count != 0x0F) return count;
    if (pos >= tableOffset) return std::nullopt;
    const auto intMarker = static_cast<unsigned char>(bytes[pos]);
    if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return std::nullopt;
    const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
    if (pos + 1 + width > tableOffset) return std::nullopt;
    count = readBigEndian(bytes, pos + 1, width);
    pos += 1 + width;
    return count;
  };

  // The references held by the container at offset `at` (none for other
  // objects): where they start and how many there are. Nothing for a
  // malformed object, and for a string holding a NUL character, which
  // libplist's accessors cannot hand out (they assert on it).
  struct Children {
    std::size_t first = 0;
    std::uint64_t count = 0;
  };
  const auto childrenOf = [&](std::size_t at) -> std::optional<Children> {
    const unsigned type = static_cast<unsigned char>(bytes[at]) >> 4;
    std::size_t pos = 0;
    if (type == 0x5 || type == 0x6 || type == 0x7) {  // ASCII, UTF-16 and UTF-8 text
      const auto count = countAt(at, pos);
      const std::size_t unit = type == 0x6 ? 2 : 1;
      if (!count || *count > (tableOffset - pos) / unit) return std::nullopt;
      for (std::size_t k = 0; k < *count; ++k) {
        if (readBigEndian(bytes, pos + k * unit, unit) == 0) return std::nullopt;
      }
      return Children{};
    }
    if (type != 0xA && type != 0xC && type != 0xD) return Children{};
    auto count = countAt(at, pos);
    if (!count) return std::nullopt;
    if (type == 0xD) {
      if (*count > (std::uint64_t{1} << 62)) return std::nullopt;
      *count *= 2;  // keys, then values
    }
    if (*count > (tableOffset - pos) / refSize) return std::nullopt;
    return Children{pos, *count};
  };

  struct Memo {
    bool done = false;
    std::size_t depth = 0;  // levels below and including this object
    std::uint64_t nodes = 0;
  };
  struct Frame {
    std::uint64_t index;
    Children children;
    std::uint64_t next = 0;
    std::size_t depth = 1;
    std::uint64_t nodes = 1;
  };
  std::unordered_map<std::uint64_t, Memo> memo;
  std::vector<Frame> stack;
  const auto push = [&](std::uint64_t index) {
    if (stack.size() >= kMaxDepth || memo.size() >= kMaxNodes) return false;
    const auto at = objectOffset(index);
    if (!at) return false;
    const auto children = childrenOf(*at);
    if (!children) return false;
    memo[index];  // visiting
    stack.push_back(Frame{index, *children});
    return true;
  };
  if (!push(topObject)) return false;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.children.count) {
      const std::uint64_t child =
          readBigEndian(bytes, static_cast<std::size_t>(frame.children.first + frame.next * refSize), refSize);
      ++frame.next;
      if (child >= objectCount) return false;
      const auto found = memo.find(child);
      if (found == memo.end()) {
        if (!push(child)) return false;
        continue;
      }
      if (!found->second.done) return false;  // a cycle
      frame.depth = std::max(frame.depth, found->second.depth + 1);
      frame.nodes += found->second.nodes;
      if (frame.nodes > kMaxNodes || frame.depth > kMaxDepth) return false;
      continue;
    }
    const Frame finished = frame;
    stack.pop_back();
    memo[finished.index] = Memo{true, finished.depth, finished.nodes};
    if (!stack.empty()) {
      Frame& parent = stack.back();
      parent.depth = std::max(parent.depth, finished.depth + 1);
      parent.nodes += finished.nodes;
      if (parent.nodes > kMaxNodes || parent.depth > kMaxDepth) return false;
    }
  }
  return true;
}

// ---- libplist ----------------------------------------------------------------

struct PlistDeleter {
  void operator()(void* node) const { ::plist_free(static_cast<plist_t>(node)); }
};
struct CharDeleter {
  void operator()(char* text) const { std::free(text); }
};

std::optional<PropertyListStrings> stringsOfRoot(plist_t root) {
  if (root == nullptr || ::plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  PropertyListStrings strings;
  plist_dict_iter iter = nullptr;
  ::plist_dict_new_iter(root, &iter);
  if (iter == nullptr) return strings;
  while (true) {
    char* rawKey = nullptr;
    plist_t value = nullptr;
    ::plist_dict_next_item(root, iter, &rawKey, &value);
    std::unique_ptr<char, CharDeleter> key(rawKey);
    if (value == nullptr) break;
    if (key == nullptr || ::plist_get_node_type(value) != PLIST_STRING) continue;
    char* rawText = nullptr;
    ::plist_get_string_val(value, &rawText);
    std::unique_ptr<char, CharDeleter> text(rawText);
    if (text != nullptr) strings.insert_or_assign(std::string(key.get()), std::string(text.get()));
  }
  std::free(iter);
  return strings;
}

std::optional<PropertyListStrings> parseWithLibplist(std::string_view bytes, bool binary) {
  // A copy, so the reader always finds a terminating NUL past the end.
  const std::string data(bytes);
  plist_t root = nullptr;
  const auto length = static_cast<std::uint32_t>(data.size());
  if (binary) {
    ::plist_from_bin(data.data(), length, &root);
  } else {
    ::plist_from_xml(data.data(), length, &root);
  }
  std::unique_ptr<void, PlistDeleter> owner(root);
  return stringsOfRoot(root);
}

// ---- OpenStep ------------------------------------------------------------------

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A reader of the OpenStep text form: `{ key = value; ... }`, where keys and
// text values are quoted ("...", '...') or bare words, and values may also be
// dictionaries, arrays `( a, b )` or data `<0fbd>`. Every step consumes input,
// so it always ends; nesting is tracked with a counter, not recursion.
class OpenStepReader {
 public:
  explicit OpenStepReader(std::string_view text) : s_(text) {}

  std::optional<PropertyListStrings> read() {
    skipSpace();
    if (!consume('{')) return std::nullopt;
    PropertyListStrings strings;
    while (true) {
      skipSpace();
      if (consume('}')) break;
      auto key = readString();
      if (!key) return std::nullopt;
      skipSpace();
      if (!consume('=')) return std::nullopt;
      skipSpace();
      if (peekIs('{') || peekIs('(') || peekIs('<')) {
        if (!skipCompound()) return std::nullopt;
      } else {
        auto value = readString();
        if (!value) return std::nullopt;
        strings.insert_or_assign(std::move(*key), std::move(*value));
      }
      skipSpace();
      if (consume(';')) continue;
      skipSpace();
      if (consume('}')) break;  // a missing ';' before the closing brace is tolerated
      return std::nullopt;
    }
    skipSpace();
    if (i_ != s_.size()) return std::nullopt;
    return strings;
  }

 private:
  bool peekIs(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool consume(char c) {
    if (!peekIs(c)) return false;
    ++i_;
    return true;
  }

  // Skips white space and both kinds of comments.
  void skipSpace() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (startsWith(s_, i_, "//")) {
        const auto end = s_.find('\n', i_);
        i_ = end == std::string_view::npos ? s_.size() : end + 1;
      } else if (startsWith(s_, i_, "/*")) {
        const auto end = s_.find("*/", i_ + 2);
        i_ = end == std::string_view::npos ? s_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  static bool isBareChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
  }

  std::optional<std::string> readString() {
    if (peekIs('"') || peekIs('\'')) return readQuoted();
    const std::size_t start = i_;
    while (i_ < s_.size() && isBareChar(s_[i_])) {
      if (startsWith(s_, i_, "//") || startsWith(s_, i_, "/*")) break;
      ++i_;
    }
    if (i_ == start) return std::nullopt;
    return std::string(s_.substr(start, i_ - start));
  }

  std::optional<std::string> readQuoted() {
    const char quote = s_[i_++];
    std::string out;
    char16_t pendingHigh = 0;
    const auto flushHigh = [&] {
      if (pendingHigh != 0) appendUtf8(out, 0xFFFD);
      pendingHigh = 0;
    };
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == quote) {
        flushHigh();
        return out;
      }
      if (c != '\\') {
        flushHigh();
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      const char e = s_[i_++];
      if (e == 'U') {
        char32_t unit = 0;
        int digits = 0;
        while (digits < 4 && i_ < s_.size() && hexValue(s_[i_]) >= 0) {
          unit = (unit << 4) | static_cast<char32_t>(hexValue(s_[i_++]));
          ++digits;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          flushHigh();
          pendingHigh = static_cast<char16_t>(unit);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          if (pendingHigh != 0) {
            appendUtf8(out, 0x10000 + ((char32_t{pendingHigh} - 0xD800) << 10) + (unit - 0xDC00));
            pendingHigh = 0;
          } else {
            appendUtf8(out, 0xFFFD);
          }
        } else {
          flushHigh();
          appendUtf8(out, unit);
        }
        continue;
      }
      flushHigh();
      if (e >= '0' && e <= '7') {
        unsigned value = static_cast<unsigned>(e - '0');
        for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k) {
          value = value * 8 + static_cast<unsigned>(s_[i_++] - '0');
        }
        appendUtf8(out, value);
        continue;
      }
      switch (e) {
        case 'a':
          out += '\a';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'v':
          out += '\v';
          break;
        default:
          out += e;
          break;  // \" \' \\ and anything else stand for themselves
      }
    }
    return std::nullopt;  // no closing quote
  }

  // Skips one dictionary, array or data value, whatever it holds, checking
  // only that brackets pair up and quotes close.
  bool skipCompound() {
    std::vector<char> open;
    do {
      skipSpace();
      if (i_ >= s_.size()) return false;
      const char c = s_[i_];
      if (c == '{' || c == '(' || c == '<') {
        if (open.size() >= kMaxDepth) return false;
        open.push_back(c == '{' ? '}' : c == '(' ? ')' : '>');
        ++i_;
      } else if (c == '}' || c == ')' || c == '>') {
        if (open.empty() || open.back() != c) return false;
        open.pop_back();
        ++i_;
      } else if (c == '"' || c == '\'') {
        if (!readQuoted()) return false;
      } else if (c == '=' || c == ';' || c == ',') {
        ++i_;
      } else if (!readString()) {
        return false;
      }
    } while (!open.empty());
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<PropertyListStrings> parsePropertyListStrings(std::string_view bytes) {
  if (bytes.size() > kMaxPropertyListBytes) return std::nullopt;
  if (bytes.starts_with("bplist")) {
    if (!bytes.starts_with("bplist00") || !binaryIsBounded(bytes)) return std::nullopt;
    return parseWithLibplist(bytes, true);
  }
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  if (text[first] == '<') {
    // XML holds no NUL characters; libplist's accessors would assert on one in a text.
    if (text.find('\0') != std::string_view::npos || !xmlIsBounded(text)) return std::nullopt;
    return parseWithLibplist(text, false);
  }
  return OpenStepReader(text).read();
}

std::optional<PropertyListStrings> readPropertyListStrings(const std::filesystem::path& file) {
  const auto bytes = readRegularFile(file, kMaxPropertyListBytes);
  if (!bytes) return std::nullopt;
  return parsePropertyListStrings(*bytes);
}

std::optional<std::string> infoPlistString(const std::filesystem::path& bundle, std::string_view key) {
  const auto strings = readPropertyListStrings(bundle / "Contents" / "Info.plist");
  if (!strings) return std::nullopt;
  const auto found = strings->find(key);
  if (found == strings->end()) return std::nullopt;
  return found->second;
}

}  // namespace vorn
