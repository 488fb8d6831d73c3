#include "platform/property_list.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {

using test::TempTree;
using namespace std::string_literals;

const std::string kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- a comment holding </dict> -->
<dict>
  <key>CFBundleIdentifier</key><string>com.example.tool</string>
  <key>CFBundleExecutable</key><string>Tool &amp; Co</string>
  <key>CFBundleVersion</key><integer>7</integer>
  <key>LSEnvironment</key><dict><key>Inner</key><string>nested</string></dict>
  <key>Empty</key><array/>
</dict>
</plist>
)";

std::string binaryOf(plist_t root) {
  char* data = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &data, &length);
  std::string bytes(data, length);
  plist_to_bin_free(data);
  plist_free(root);
  return bytes;
}

std::string bigEndian(std::uint64_t value, int width) {
  std::string out;
  for (int k = width - 1; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
  return out;
}

// A binary document of `count` arrays, each holding `fanOut` references to the
// next one (the last is empty); `cycle` makes the last refer back to the first.
std::string chainedArrays(std::uint64_t count, unsigned fanOut, bool cycle = false) {
  std::string out = "bplist00";
  std::vector<std::uint64_t> offsets;
  for (std::uint64_t i = 0; i < count; ++i) {
    offsets.push_back(out.size());
    const bool last = i + 1 == count;
    if (last && !cycle) {
      out += static_cast<char>(0xA0);
    } else {
      out += static_cast<char>(0xA0 | fanOut);
      for (unsigned k = 0; k < fanOut; ++k) out += bigEndian(last ? 0 : i + 1, 4);
    }
  }
  const std::uint64_t table = out.size();
  for (auto o : offsets) out += bigEndian(o, 4);
  out += std::string(6, '\0') + '\x04' + '\x04' + bigEndian(count, 8) + bigEndian(0, 8) + bigEndian(table, 8);
  return out;
}

TEST(PropertyListTest, ReadsTopLevelTextValuesOfXml) {
  const auto strings = parsePropertyListStrings(kXml);
  ASSERT_TRUE(strings);
  EXPECT_EQ(*strings,
            (PropertyListStrings{{"CFBundleExecutable", "Tool & Co"}, {"CFBundleIdentifier", "com.example.tool"}}));
}

TEST(PropertyListTest, ReadsBinary) {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "CFBundleIdentifier", plist_new_string("com.example.bin"));
  plist_dict_set_item(root, "Name", plist_new_string("Gr\xC3\xBC\xC3\x9F"));  // stored as UTF-16
  plist_dict_set_item(root, "Count", plist_new_uint(3));
  plist_t nested = plist_new_array();
  plist_dict_set_item(root, "Nested", nested);
  for (int i = 0; i < 30; ++i) {
    plist_t inner = plist_new_array();
    plist_array_append_item(nested, inner);
    nested = inner;
  }
  const auto strings = parsePropertyListStrings(binaryOf(root));
  ASSERT_TRUE(strings);
  EXPECT_EQ(*strings, (PropertyListStrings{{"CFBundleIdentifier", "com.example.bin"}, {"Name", "Gr\xC3\xBC\xC3\x9F"}}));
}

TEST(PropertyListTest, ReadsOpenStep) {
  const std::string text = R"(// old style
{
  CFBundleIdentifier = com.example.old;
  /* nested values are skipped */
  CFBundleDocumentTypes = ( { CFBundleTypeName = "x;}"; }, <0fbd 77> );
  "CFBundleName" = "Caf\U00e9 \"Old\"\n";
  Emoji = "\Ud83d\Ude00";
  Octal = "\101";
  Last = done
})";
  const auto strings = parsePropertyListStrings(text);
  ASSERT_TRUE(strings);
  EXPECT_EQ(*strings, (PropertyListStrings{{"CFBundleIdentifier", "com.example.old"},
                                           {"CFBundleName", "Caf\xC3\xA9 \"Old\"\n"},
                                           {"Emoji", "\xF0\x9F\x98\x80"},
                                           {"Last", "done"},
                                           {"Octal", "A"}}));
}

TEST(PropertyListTest, RefusesDamagedAndNonDictionaryDocuments) {
  plist_t array = plist_new_array();
  plist_array_append_item(array, plist_new_string("x"));
  const std::string binaryArray = binaryOf(array);
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "K", plist_new_string("v"));
  const std::string binary = binaryOf(dict);
  plist_t withText = plist_new_dict();
  plist_dict_set_item(withText, "K", plist_new_string("vw"));
  std::string binaryWithNul = binaryOf(withText);
  ASSERT_TRUE(parsePropertyListStrings(binaryWithNul));
  binaryWithNul[binaryWithNul.find("\x52vw") + 2] = '\0';  // the text "vw" becomes "v" and a NUL
  const std::string cases[] = {
      "",
      "   \n",
      kXml.substr(0, kXml.size() / 2),
      "<plist version=\"1.0\"><array><string>x</string></array></plist>",
      "<plist><dict><key>A</key><string>x</string></plist>",
      "<!-- never closed",
      binaryArray,
      binary.substr(0, binary.size() - 5),
      "bplist00" + std::string(40, '\xFF'),
      "bplist15" + binary.substr(8),
      "{ A = b; ",
      "{ A = \"unterminated; }",
      "{ A = ( b, c }; }",
      "{ A = b; } trailing",
      "( a, b )",
      std::string("\x00\x01\x02garbage", 10),
      // NUL characters inside texts, which libplist cannot hand out.
      "<plist version=\"1.0\"><dict><key>A</key><string>a\0b</string></dict></plist>"s,
      binaryWithNul,
  };
  for (const auto& bytes : cases) EXPECT_FALSE(parsePropertyListStrings(bytes)) << bytes;
  ASSERT_TRUE(parsePropertyListStrings(binary));  // the intact document does parse
}

TEST(PropertyListTest, RefusesDocumentsTooDeepOrTooLargeToBuild) {
  const auto nestedXml = [](int depth) {
    std::string s = "<plist version=\"1.0\"><dict><key>A</key><string>x</string><key>B</key>";
    for (int i = 0; i < depth; ++i) s += "<array>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s + "</dict></plist>";
  };
  EXPECT_TRUE(parsePropertyListStrings(nestedXml(200)));
  EXPECT_FALSE(parsePropertyListStrings(nestedXml(300000)));
  // Closing tags hidden in comments do not lower the count: libplist skips them too.
  std::string hidden = "<plist version=\"1.0\"><dict><key>B</key>";
  for (int i = 0; i < 300000; ++i) hidden += "<array><!--</array>-->";
  EXPECT_FALSE(parsePropertyListStrings(hidden));

  EXPECT_FALSE(parsePropertyListStrings(chainedArrays(300000, 1)));   // deep
  EXPECT_FALSE(parsePropertyListStrings(chainedArrays(64, 2)));       // 2^64 nodes when expanded
  EXPECT_FALSE(parsePropertyListStrings(chainedArrays(3, 1, true)));  // a cycle
}

TEST(PropertyListTest, InfoPlistStringReadsTheBundleFile) {
  TempTree tree;
  tree.write("Tool.app/Contents/Info.plist", kXml);
  EXPECT_EQ(infoPlistString(tree / "Tool.app", "CFBundleIdentifier"), "com.example.tool");
  EXPECT_EQ(infoPlistString(tree / "Tool.app", "CFBundleVersion"), std::nullopt);  // not text
  EXPECT_EQ(infoPlistString(tree / "Tool.app", "Missing"), std::nullopt);
  EXPECT_EQ(infoPlistString(tree / "None.app", "CFBundleIdentifier"), std::nullopt);
  tree.dir("Dir.app/Contents/Info.plist");
  EXPECT_EQ(infoPlistString(tree / "Dir.app", "CFBundleIdentifier"), std::nullopt);
}

TEST(PropertyListTest, RefusesFifosAndOversizedFiles) {
  TempTree tree;
  tree.dir("Fifo.app/Contents");
  ASSERT_EQ(::mkfifo((tree / "Fifo.app/Contents/Info.plist").c_str(), 0600), 0);
  EXPECT_EQ(readPropertyListStrings(tree / "Fifo.app/Contents/Info.plist"), std::nullopt);  // returns, never blocks

  const auto big = tree.write("Big.app/Contents/Info.plist", kXml);
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxPropertyListBytes + 1)), 0);  // sparse
  EXPECT_EQ(readPropertyListStrings(big), std::nullopt);
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kXml.size())), 0);
  EXPECT_TRUE(readPropertyListStrings(big));
}

}  // namespace
}  // namespace vorn
