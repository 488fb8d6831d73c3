#include "model/config.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/atomic_file.hpp"
#include "platform/regular_file.hpp"
#include "platform/set_aside.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using nlohmann::json;

// Far beyond any configuration a person writes.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

std::optional<std::vector<std::string>> stringArray(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Hands the text to the parser one character at a time and counts them, so
// that a SAX handler knows how far the parser has read when it is called.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, std::size_t* consumed) : at_(at), consumed_(consumed) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_;
  std::size_t* consumed_;
};

// Where the text breaks off as JSON, and where each member of the outermost
// object ends its key (the document tree keeps no positions). The parser
// calls key() right after reading the key's closing quote, without looking
// further ahead.
class MemberPositions : public nlohmann::json_sax<json> {
 public:
  explicit MemberPositions(const std::size_t* consumed) : consumed_(consumed) {}

  std::map<std::string, std::size_t> keyEnds;  // the last occurrence, as the tree keeps it
  std::optional<std::size_t> errorAt;          // the offset of the token the parser refused
  std::string errorMessage;
  bool memberWithoutComma = false;  // a key where a comma or the closing brace belongs

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_, true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_, true; }
  bool end_array() override { return --depth_, true; }
  bool key(string_t& name) override {
    if (depth_ == 1) keyEnds[name] = *consumed_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string& lastToken,
                   const nlohmann::detail::exception& error) override {
    // A string token is read from its opening quote, so the error can point
    // at its start (the member after a missing comma); for anything else
    // lastToken may hold more than the token, and the error points at the
    // last character read, where the text stopped being JSON.
    const bool stringToken = lastToken.size() >= 2 && lastToken.starts_with('"') && lastToken.ends_with('"');
    errorAt =
        stringToken ? position - std::min(position, lastToken.size()) : position - std::min<std::size_t>(position, 1);
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    const std::string_view what = error.what();
    const auto colon = what.find(": ");
    errorMessage = colon == std::string_view::npos ? std::string(what) : std::string(what.substr(colon + 2));
    memberWithoutComma = stringToken && errorMessage.ends_with(
                                            "while parsing object - unexpected string literal; "
                                            "expected '}'");
    return false;
  }

 private:
  const std::size_t* consumed_;
  int depth_ = 0;
};

struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;  // in characters, not bytes
};

TextPosition positionOf(std::string_view text, std::size_t offset) {
  TextPosition at;
  for (std::size_t i = 0; i < std::min(offset, text.size()); ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

// What a value is, in the words of the problem texts.
std::string kindOf(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return L10n::t("config.kind.null");
    case json::value_t::object:
      return L10n::t("config.kind.object");
    case json::value_t::array:
      return L10n::t("config.kind.array");
    case json::value_t::string:
      return L10n::t("config.kind.string");
    case json::value_t::boolean:
      return L10n::t("config.kind.boolean");
    case json::value_t::number_float:
      return L10n::t("config.kind.fraction");
    default:
      return L10n::t("config.kind.number");
  }
}

// One member's fault: where its value starts (nothing for a missing member)
// and the text.
struct Fault {
  std::optional<std::size_t> at;
  std::string text;
};

}  // namespace

Config::Config(std::vector<std::string> projectRoots_, std::vector<std::string> extraExclusions_,
               std::string defaultLevel_, std::int64_t keepRecentDays_,
               std::optional<std::vector<std::string>> enabledFamilies_)
    : projectRoots(std::move(projectRoots_)),
      extraExclusions(std::move(extraExclusions_)),
      defaultLevel(std::move(defaultLevel_)),
      keepRecentDays(keepRecentDays_),
      enabledFamilies(std::move(enabledFamilies_)) {}

const Config& Config::defaults() {
  static const Config value({"~/workspace"}, {}, "moderate", 3, std::nullopt);
  return value;
}

std::filesystem::path Config::filePath(const std::filesystem::path& home) {
  return home / ".config" / "vorn" / "config.json";
}

bool Config::exists(const std::filesystem::path& home) {
  struct stat st {};
  return ::stat(filePath(home).c_str(), &st) == 0;
}

Config::Decoded Config::decodeExplained(std::string_view text) {
  std::size_t consumed = 0;
  MemberPositions positions(&consumed);
  json::sax_parse(CountingIterator(text.data(), &consumed), CountingIterator(text.data() + text.size(), &consumed),
                  &positions);
  if (positions.errorAt) {
    const TextPosition at = positionOf(text, *positions.errorAt);
    return {std::nullopt, L10n::t(positions.memberWithoutComma ? "config.problem.comma" : "config.problem.syntax",
                                  at.line, at.column, positions.errorMessage)};
  }
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return {std::nullopt, L10n::t("config.problem.notObject", kindOf(doc))};

  std::vector<Fault> faults;
  // The value of a member starts after its key, the white space and the colon.
  const auto valueStart = [&](const std::string& key) {
    std::size_t at = positions.keyEnds.at(key);
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' || text[at] == ':')) {
      ++at;
    }
    return at;
  };
  const auto located = [&](const std::string& key, const std::string& message) {
    const std::size_t at = valueStart(key);
    const TextPosition p = positionOf(text, at);
    faults.push_back({at, L10n::t("config.problem.at", p.line, p.column, message)});
  };
  // The member's value when it has the right type; otherwise records why not.
  const auto strings = [&](const char* key, bool optional) -> std::optional<std::vector<std::string>> {
    const std::string expected = L10n::t(optional ? "config.kind.stringsOrNull" : "config.kind.strings");
    const auto it = doc.find(key);
    if (it == doc.end()) {
      if (!optional) faults.push_back({std::nullopt, L10n::t("config.problem.missing", key, expected)});
      return std::nullopt;
    }
    if (optional && it->is_null()) return std::nullopt;
    if (!it->is_array()) {
      located(key, L10n::t("config.problem.type", key, expected, kindOf(*it)));
      return std::nullopt;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
      if (!(*it)[i].is_string()) {
        located(key, L10n::t("config.problem.item", key, expected, static_cast<int>(i + 1), kindOf((*it)[i])));
        return std::nullopt;
      }
    }
    return stringArray(*it);
  };

  auto roots = strings("projectRoots", false);
  auto exclusions = strings("extraExclusions", false);
  std::optional<std::string> level;
  if (const auto it = doc.find("defaultLevel"); it == doc.end()) {
    faults.push_back({std::nullopt, L10n::t("config.problem.missing", "defaultLevel", L10n::t("config.kind.text"))});
  } else if (!it->is_string()) {
    located("defaultLevel", L10n::t("config.problem.type", "defaultLevel", L10n::t("config.kind.text"), kindOf(*it)));
  } else {
    level = it->get<std::string>();
  }
  std::optional<std::int64_t> days;
  const std::string integer = L10n::t("config.kind.integer");
  if (const auto it = doc.find("keepRecentDays"); it == doc.end()) {
    faults.push_back({std::nullopt, L10n::t("config.problem.missing", "keepRecentDays", integer)});
  } else if (!it->is_number_integer()) {
    // Only an integer: 3.5 and 3.0 are refused.
    located("keepRecentDays", L10n::t("config.problem.type", "keepRecentDays", integer, kindOf(*it)));
  } else if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    located("keepRecentDays", L10n::t("config.problem.range", "keepRecentDays", integer));
  } else {
    days = it->get<std::int64_t>();
  }
  auto families = strings("enabledFamilies", true);

  if (!faults.empty()) {
    // In the order a person reads the file; missing members last.
    std::ranges::stable_sort(
        faults, [](const Fault& a, const Fault& b) { return a.at.value_or(SIZE_MAX) < b.at.value_or(SIZE_MAX); });
    std::string problem;
    for (const Fault& f : faults) problem += (problem.empty() ? "" : "; ") + f.text;
    return {std::nullopt, problem};
  }
  return {Config(std::move(*roots), std::move(*exclusions), std::move(*level), *days, std::move(families)), {}};
}

std::optional<Config> Config::decode(std::string_view text) { return decodeExplained(text).config; }

Config::Reading Config::read(const std::filesystem::path& home) {
  const auto path = filePath(home);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {FileState::missing, defaults(), {}};
  // Read only as a regular file of sensible size: a FIFO or a device planted
  // under the name must not block or exhaust the reader.
  if (!S_ISREG(st.st_mode)) {
    return {FileState::ignored, defaults(),
            L10n::t(S_ISDIR(st.st_mode) ? "config.problem.folder" : "config.problem.notRegular")};
  }
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
    return {FileState::ignored, defaults(), L10n::t("config.problem.tooLarge", static_cast<int>(kMaxFileBytes >> 20))};
  }
  errno = 0;
  const auto content = readRegularFile(path, kMaxFileBytes);
  if (!content) {
    return {FileState::ignored, defaults(),
            L10n::t("config.problem.unreadable", std::strerror(errno != 0 ? errno : EIO))};
  }
  Decoded decoded = decodeExplained(*content);
  if (!decoded.config) return {FileState::ignored, defaults(), std::move(decoded.problem)};
  return {FileState::present, std::move(*decoded.config), {}};
}

Config Config::load(const std::filesystem::path& home) { return read(home).config; }

std::set<Family> Config::enabledFamilySet() const {
  if (!enabledFamilies) {
    const auto clean = cleanDomainFamilies();
    return {clean.begin(), clean.end()};
  }
  std::set<Family> families;
  for (const auto& raw : *enabledFamilies) {
    if (const auto f = fromRawValue<Family>(raw)) families.insert(*f);
  }
  return families;
}

std::optional<std::vector<std::string>> Config::storedFamilies(const std::set<Family>& families) {
  const auto clean = cleanDomainFamilies();
  if (families == std::set<Family>(clean.begin(), clean.end())) return std::nullopt;
  std::vector<std::string> raw;
  for (const Family f : families) raw.emplace_back(rawValue(f));
  std::ranges::sort(raw);
  return raw;
}

std::string Config::encoded() const {
  json doc = json::object();  // std::map underneath: keys come out sorted
  doc["projectRoots"] = projectRoots;
  doc["extraExclusions"] = extraExclusions;
  doc["defaultLevel"] = defaultLevel;
  doc["keepRecentDays"] = keepRecentDays;
  if (enabledFamilies) doc["enabledFamilies"] = *enabledFamilies;
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

namespace {

// Moves what is at file to a free name beside it ("<file>.invalid-<UTC
// time>"). A link to a readable file stays where it is (it is written through)
// and its content is copied.
std::error_code keepAside(const std::filesystem::path& file, std::filesystem::path& keptAs) {
  constexpr std::string_view kLabel = "invalid";
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (const auto content = readRegularFile(file, kMaxFileBytes)) {
      keptAs = freeAsideName(file, kLabel);
      return writeFileAtomically(keptAs, *content);
    }
  }
  std::error_code error;
  if (auto aside = setAsideFile(file, kLabel, error)) keptAs = std::move(*aside);
  return error;
}

}  // namespace

Config::Saved Config::saveExplained(const std::filesystem::path& home) const {
  Saved saved;
  const auto file = filePath(home);
  if (read(home).file == FileState::ignored) {
    std::filesystem::path keptAs;
    if (const auto error = keepAside(file, keptAs)) return {error, std::nullopt};
    saved.keptAs = std::move(keptAs);
  }
  saved.error = writeSettingsFile(file, encoded());
  return saved;
}

std::error_code Config::save(const std::filesystem::path& home) const { return saveExplained(home).error; }

}  // namespace vorn
