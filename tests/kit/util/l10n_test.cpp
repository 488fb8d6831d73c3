#include "util/l10n.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "model/family.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

fs::path sourceDir() { return fs::path(VORN_SOURCE_DIR); }

nlohmann::json table(const std::string& lang) {
  std::ifstream in(sourceDir() / "resources" / "l10n" / (lang + ".json"));
  return nlohmann::json::parse(in);
}

// The printf conversions of a text, in order ("%%" is no conversion).
std::vector<std::string> conversions(const std::string& text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && std::string_view("0123456789.-+ #lh$").find(text[j]) != std::string_view::npos) ++j;
    found.push_back(text.substr(i, j - i + 1));
    i = j;
  }
  return found;
}

TEST(L10n, MissingKeyYieldsTheKey) { EXPECT_EQ(L10n::t("no.such.key.anywhere"), "no.such.key.anywhere"); }

TEST(L10n, MismatchedConversionsAreReturnedUnformattedNotMisread) {
  test::TempTree tree;
  tree.write("en.json", R"({"a.text": "%s and %d", "a.count": "%d items"})");
  const auto bundle = StringBundle::load(tree.root(), "en");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->text("a.count"), "%d items");
  EXPECT_EQ(fmt::sprintf(bundle->text("a.text"), "x", 3), "x and 3");
  // Through L10n::t the real bundle is used; a key with no conversions simply ignores values.
  EXPECT_EQ(L10n::t("no.such.key", 5), "no.such.key");
  EXPECT_EQ(L10n::t("cleaner.perProject.target", 5, "x"), L10n::t("cleaner.perProject.target"));
}

TEST(L10n, LanguageFallsBackToEnglishThenTheKey) {
  test::TempTree tree;
  tree.write("en.json", R"({"k.one": "one", "k.two": "two"})");
  tree.write("es.json", R"({"k.one": "uno"})");
  const auto es = StringBundle::load(tree.root(), "es");
  ASSERT_TRUE(es);
  EXPECT_EQ(es->text("k.one"), "uno");
  EXPECT_EQ(es->text("k.two"), "two");
  EXPECT_EQ(es->text("k.three"), "k.three");
  const auto fr = StringBundle::load(tree.root(), "fr");
  ASSERT_TRUE(fr);
  EXPECT_EQ(fr->language(), "en");
  EXPECT_FALSE(StringBundle::load(tree.root() / "missing", "en"));
}

TEST(L10n, PreferredLanguageComesFromTheFirstVariableSet) {
  const auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto all = keep("LC_ALL"), messages = keep("LC_MESSAGES"), lang = keep("LANG");
  ::unsetenv("LC_ALL");
  ::setenv("LC_MESSAGES", "es_ES.UTF-8", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(L10n::preferredLanguage(), "es");
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(L10n::preferredLanguage(), "en");
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::unsetenv("LANG");
  EXPECT_EQ(L10n::preferredLanguage(), "en");
  const auto restore = [](const char* name, const std::optional<std::string>& v) {
    v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
  };
  restore("LC_ALL", all), restore("LC_MESSAGES", messages), restore("LANG", lang);
}

TEST(L10nTables, EveryTableHasTheEnglishKeysWithTheSameConversions) {
  const auto en = table("en");
  for (const auto& entry : fs::directory_iterator(sourceDir() / "resources" / "l10n")) {
    const auto lang = entry.path().stem().string();
    const auto other = table(lang);
    for (const auto& [key, text] : en.items()) {
      ASSERT_TRUE(other.contains(key)) << lang << " lacks " << key;
      EXPECT_EQ(conversions(other[key].get<std::string>()), conversions(text.get<std::string>())) << lang << " " << key;
      EXPECT_FALSE(text.get<std::string>().empty()) << key;
    }
    for (const auto& [key, text] : other.items()) EXPECT_TRUE(en.contains(key)) << lang << " has extra " << key;
  }
}

TEST(L10nTables, EveryKeyTheCodeLooksUpHasAnEnglishText) {
  const auto en = table("en");
  const std::regex literal(
      R"re("((cleaner|exec|family|prepare|panel|settings|onboarding|update)\.[A-Za-z0-9.\-]+[A-Za-z0-9])")re");
  std::set<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(sourceDir() / "src")) {
    if (!entry.is_regular_file()) continue;
    const auto text = test::readFile(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it) {
      keys.insert((*it)[1].str());
    }
  }
  for (const Family f : allFamilies()) keys.insert("family." + std::string(rawValue(f)));
  for (const auto& key : keys) {
    if (key.ends_with(".")) continue;  // a prefix that code completes
    EXPECT_TRUE(en.contains(key)) << "no English text for " << key;
  }
}

}  // namespace
}  // namespace vorn
