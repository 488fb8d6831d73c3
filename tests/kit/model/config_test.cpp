/*
 * Runs Config through reading, decoding and saving, with a fresh temporary home for each test that
 * touches the disk. A test plants something at .config/vorn/config.json (a good file, a broken
 * one, a link, a folder, a fifo or nothing), calls Config with that home's root and then compares
 * the returned values, the state reported by read() or the bytes on disk. The decoding tests work
 * on text alone. The last test forks children that save in a loop and kills them, so that it can
 * judge what an interrupted save leaves behind.
 */
#include "model/config.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>

#include <functional>
#include <optional>
#include <random>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

// A fragment, not a document: the braces and keepRecentDays are added where it is used. Its values
// differ from the defaults ("~/code" for "~/workspace", "safe" for "moderate"), so a load that
// fell back to the defaults cannot pass for one that decoded it.
constexpr const char* required = R"("projectRoots": ["~/code"], "extraExclusions": [], "defaultLevel": "safe")";

// The values are spelled out besides the comparison with defaults(), which alone would still hold
// if a default changed. enabledFamilies has no value here, which is not the same as an empty list.
TEST(Config, MissingFileGivesTheDefaults) {
  test::TempTree home;
  EXPECT_FALSE(Config::exists(home.root()));
  const Config c = Config::load(home.root());
  EXPECT_EQ(c, Config::defaults());
  EXPECT_EQ(c.projectRoots, std::vector<std::string>{"~/workspace"});
  EXPECT_TRUE(c.extraExclusions.empty());
  EXPECT_EQ(c.defaultLevel, "moderate");
  EXPECT_EQ(c.keepRecentDays, 3);
  EXPECT_FALSE(c.enabledFamilies.has_value());
}

TEST(Config, Decoding) {
  struct Case {
    std::string text;
    bool decodes;
    // What enabledFamilies holds after decoding. No value stands for both a member left out and an
    // explicit null; an empty vector is a result of its own.
    std::optional<std::vector<std::string>> families = std::nullopt;
  };
  // Left without its closing brace so that a case can end it or append another member. Each
  // accepted case below is built on it, which is why the loop can expect 7 days for all of them;
  // an accepted case with another number would fail there.
  const std::string base = std::string("{") + required + ", \"keepRecentDays\": 7";
  // One member of the wrong type refuses the whole document, while an unknown member or an unknown
  // family name ("nope") does not. 3.0 is refused although its value is whole, and
  // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer.
  const std::vector<Case> cases{
      {base + "}", true},
      {base + ", \"enabledFamilies\": null}", true},
      {base + ", \"enabledFamilies\": []}", true, std::vector<std::string>{}},
      {base + ", \"enabledFamilies\": [\"docker\", \"nope\"]}", true, std::vector<std::string>{"docker", "nope"}},
      {base + ", \"unknown\": {\"x\": 1}}", true},
      {R"({"projectRoots": []})", false},
      {std::string("{") + required + ", \"keepRecentDays\": 3.5}", false},
      {std::string("{") + required + ", \"keepRecentDays\": 3.0}", false},
      {std::string("{") + required + ", \"keepRecentDays\": \"3\"}", false},
      {std::string("{") + required + ", \"keepRecentDays\": null}", false},
      {std::string("{") + required + ", \"keepRecentDays\": 18446744073709551615}", false},
      {base + ", \"enabledFamilies\": [1]}", false},
      {base + ", \"enabledFamilies\": \"docker\"}", false},
      {R"({"projectRoots": [1], "extraExclusions": [], "defaultLevel": "safe", "keepRecentDays": 1})", false},
      {"[1, 2]", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto decoded = Config::decode(c.text);
    ASSERT_EQ(decoded.has_value(), c.decodes) << c.text;
    if (decoded) {
      EXPECT_EQ(decoded->keepRecentDays, 7) << c.text;
      EXPECT_EQ(decoded->enabledFamilies, c.families) << c.text;
      EXPECT_EQ(decoded->projectRoots, std::vector<std::string>{"~/code"});
    }
  }
}

// What a person who edited the file by hand reads: each member at fault with
// the type it must have and where its value is, or where the JSON breaks off.
TEST(Config, ADocumentThatDoesNotDecodeSaysWhyAndWhere) {
  const std::string good = R"({
  "defaultLevel": "moderate",
  "extraExclusions": ["~/keep"],
  "keepRecentDays": 3,
  "projectRoots": ["~/code"]
})";
  // Replaces the first occurrence of from in a copy of good. The text must occur there: find would
  // otherwise give npos, and replace throws on that.
  const auto with = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    std::string problem;
  };
  const std::vector<Case> cases{
      {with("3,", "\"3\","), R"(line 4, column 21: "keepRecentDays" must be an integer, not a string)"},
      {with("3,", "3.5,"), R"(line 4, column 21: "keepRecentDays" must be an integer, not a number with a fraction)"},
      {with("3,", "18446744073709551615,"),
       R"(line 4, column 21: "keepRecentDays" must be an integer of at most 9223372036854775807)"},
      {with("\"moderate\",", "\"moderate\""),
       "line 3, column 3: not valid JSON (syntax error while parsing object - unexpected string literal; expected "
       "'}'): is a comma missing before this member?"},
      {with("[\"~/code\"]", "[\"~/code\", 7]"),
       R"(line 5, column 19: "projectRoots" must be an array of strings, but item 2 is a number)"},
      {with("\"moderate\"", "null"), R"(line 2, column 19: "defaultLevel" must be a string, not null)"},
      {with("  \"extraExclusions\": [\"~/keep\"],\n", "  \"enabledFamilies\": \"docker\",\n"),
       R"(line 3, column 22: "enabledFamilies" must be an array of strings (or null), not a string; )"
       R"("extraExclusions" is missing (it must be an array of strings))"},
      // Several faults in the order of the file; a member repeated counts as its last value.
      {R"({"keepRecentDays": 1, "keepRecentDays": "1", "projectRoots": {}, "extraExclusions": [],)"
       R"( "defaultLevel": "x"})",
       R"(line 1, column 41: "keepRecentDays" must be an integer, not a string; )"
       R"(line 1, column 62: "projectRoots" must be an array of strings, not an object)"},
      {"[1, 2]", "the file must hold a JSON object, not an array"},
      {"",
       "line 1, column 1: not valid JSON (syntax error while parsing value - unexpected end of input; expected "
       "'[', '{', or a literal)"},
      // Columns count characters, not bytes.
      {"{\"projectRoots\": [\"~/código\"], \"x\": tru}",
       "line 1, column 40: not valid JSON (syntax error while parsing value - invalid literal; last read: '\"x\": "
       "tru}')"},
  };
  for (const auto& c : cases) {
    const Config::Decoded decoded = Config::decodeExplained(c.text);
    EXPECT_FALSE(decoded.config) << c.text;
    // The whole message is compared, so a change of wording has to be made here too, including in
    // the parser's own text between the parentheses.
    EXPECT_EQ(decoded.problem, c.problem) << c.text;
  }
  // The unchanged text has to decode; otherwise the cases made from it could fail for a fault
  // other than the one they put in.
  const Config::Decoded fine = Config::decodeExplained(good);
  ASSERT_TRUE(fine.config);
  EXPECT_EQ(fine.problem, "");
}

// Saving over a file that is not in force first keeps it beside, byte for
// byte, whatever it is; a file in force is simply replaced.
TEST(Config, SavingOverAFileThatIsNotInForceKeepsItBeside) {
  // Valid JSON that still does not decode, as keepRecentDays is a string and other members are
  // missing. It holds a setting of the user's, which a plain overwrite would lose.
  const std::string broken = "{\"projectRoots\": [\"~/mine\"], \"keepRecentDays\": \"3\"}";
  struct Case {
    std::string name;
    std::function<void(test::TempTree&)> plant;
  };
  const std::vector<Case> cases{
      {"file", [&](test::TempTree& home) { home.write(".config/vorn/config.json", broken); }},
      {"folder", [](test::TempTree& home) { home.write(".config/vorn/config.json/inside", "x"); }},
      {"link",
       [&](test::TempTree& home) {
         home.dir(".config/vorn");
         home.link(".config/vorn/config.json", home.write("dotfiles/vorn.json", broken));
       }},
  };
  for (const auto& c : cases) {
    test::TempTree home;
    c.plant(home);
    const auto file = Config::filePath(home.root());
    const Config::Saved saved = Config::defaults().saveExplained(home.root());
    ASSERT_FALSE(saved.error) << c.name << ": " << saved.error.message();
    // Stops the test here if nothing was kept, since keptAs is dereferenced from the next line on.
    ASSERT_TRUE(saved.keptAs) << c.name;
    EXPECT_EQ(saved.keptAs->parent_path(), file.parent_path()) << c.name;
    EXPECT_TRUE(saved.keptAs->filename().string().starts_with("config.json.invalid-")) << c.name;
    EXPECT_EQ(Config::read(home.root()).file, Config::FileState::present) << c.name;
    // A folder is kept with what it contains. In the link case the kept file holds the old bytes
    // of the link's target, because the target itself receives the new content.
    if (c.name == "folder") {
      EXPECT_EQ(test::readFile(*saved.keptAs / "inside"), "x");
    } else {
      EXPECT_EQ(test::readFile(*saved.keptAs), broken) << c.name;
    }
    // The link stays, and its file gets the new content.
    if (c.name == "link") {
      EXPECT_TRUE(fs::is_symlink(file));
      EXPECT_EQ(Config::decode(test::readFile(home / "dotfiles/vorn.json")), Config::defaults());
    }
    // A second save in the same second keeps nothing more, the file being in force.
    EXPECT_FALSE(Config::defaults().saveExplained(home.root()).keptAs) << c.name;
  }
}

// Keeping the old file is a condition for saving: if it fails, the save must end with an error and
// leave the file alone.
TEST(Config, NothingIsWrittenWhenTheFileNotInForceCannotBeKept) {
  test::TempTree home;
  const auto file = home.write(".config/vorn/config.json", "{");
  test::openPathForEveryone(home / ".config/vorn");
  // With 0555 the folder can be entered and read, but no entry can be created or renamed in it.
  // Root is not bound by these bits, hence the drop of privileges below.
  ASSERT_EQ(::chmod((home / ".config/vorn").c_str(), 0555), 0);
  const int rc = test::runUnprivileged([&] {
    const Config::Saved saved = Config::defaults().saveExplained(home.root());
    // Gives 0 only for an error together with no kept file; either one alone counts as a failure.
    return saved.error && !saved.keptAs ? 0 : 1;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(test::readFile(file), "{");
}

// exists() tells only that something is there, not that it decodes. read() reports such a file as
// ignored, and neither reading nor loading changes its bytes.
TEST(Config, AnUndecodableFileLoadsTheDefaultsAndStaysAsItIs) {
  test::TempTree home;
  const auto file = home.write(".config/vorn/config.json", R"({"projectRoots": []})");
  EXPECT_TRUE(Config::exists(home.root()));
  EXPECT_EQ(Config::load(home.root()), Config::defaults());
  EXPECT_EQ(Config::read(home.root()).file, Config::FileState::ignored);
  EXPECT_EQ(test::readFile(file), R"({"projectRoots": []})");
}

// Opening a fifo in the ordinary way to read it waits for a writer, and /dev/zero never comes to
// an end, so a plain open and read to the end would hang on either.
TEST(Config, WhatIsNoRegularFileLoadsTheDefaultsWithoutBlocking) {
  test::TempTree home;
  home.dir(".config/vorn");
  const auto file = home / ".config/vorn/config.json";
  const std::vector<std::pair<const char*, std::function<void()>>> cases{
      {"fifo", [&] { ::mkfifo(file.c_str(), 0644); }},
      {"endless device", [&] { fs::create_symlink("/dev/zero", file); }},
      {"folder", [&] { fs::create_directory(file); }},
  };
  for (const auto& [what, plant] : cases) {
    plant();
    ASSERT_TRUE(Config::exists(home.root())) << what;
    // The reading is done in a child process, which answers 0 only if the file was ignored and the
    // defaults came back.
    EXPECT_EQ(test::runInChild([&] {
                const Config::Reading reading = Config::read(home.root());
                return reading.file == Config::FileState::ignored && reading.config == Config::defaults() ? 0 : 1;
              }),
              0)
        << what;
    // Makes room for the next case, as all three use the same path. For the device this removes
    // the link, not /dev/zero.
    fs::remove(file);
  }
}

TEST(Config, SaveCreatesTheFolderAndWritesSortedPrettyJson) {
  test::TempTree home;
  // All five values differ from the defaults, so the comparison after loading cannot succeed
  // through a fallback.
  const Config c({"~/a", "/b/c"}, {"~/keep"}, "aggressive", 9, std::vector<std::string>{"docker", "jvm"});
  ASSERT_FALSE(c.save(home.root()));
  const std::string text = test::readFile(home / ".config/vorn/config.json");
  const std::vector<std::string> order{"defaultLevel", "enabledFamilies", "extraExclusions", "keepRecentDays",
                                       "projectRoots"};
  // Offset 0 belongs to the opening brace, so the first key also passes the "greater than last"
  // check.
  size_t last = 0;
  for (const auto& key : order) {
    const size_t at = text.find("\"" + key + "\"");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  EXPECT_NE(text.find("\n  \"defaultLevel\""), std::string::npos);
  EXPECT_EQ(Config::load(home.root()), c);
}

// The difference between no value and an empty list has to survive the file: the first is written
// by leaving the member out, the second as [].
TEST(Config, AbsentFamiliesAreLeftOutAndEmptyFamiliesKept) {
  test::TempTree home;
  Config c = Config::defaults();
  ASSERT_FALSE(c.save(home.root()));
  EXPECT_EQ(test::readFile(home / ".config/vorn/config.json").find("enabledFamilies"), std::string::npos);
  c.enabledFamilies = std::vector<std::string>{};
  ASSERT_FALSE(c.save(home.root()));
  EXPECT_NE(test::readFile(home / ".config/vorn/config.json").find("\"enabledFamilies\": []"), std::string::npos);
  EXPECT_EQ(Config::load(home.root()), c);
}

TEST(Config, UnknownMembersAreLostAtTheNextSave) {
  test::TempTree home;
  home.write(".config/vorn/config.json", std::string("{") + required + R"(, "keepRecentDays": 1, "theme": "dark"})");
  const Config loaded = Config::load(home.root());
  // "safe" shows that the file was decoded in spite of its unknown member; the defaults would give
  // "moderate".
  EXPECT_EQ(loaded.defaultLevel, "safe");
  ASSERT_FALSE(loaded.save(home.root()));
  EXPECT_EQ(test::readFile(home / ".config/vorn/config.json").find("theme"), std::string::npos);
}

// Unlike writeFileAtomically, which puts a regular file in place of a link, save writes to the
// file the link leads to.
TEST(Config, SaveThroughALinkKeepsTheLink) {
  test::TempTree home;
  const auto real = home.write("dotfiles/vorn.json", "{}");
  home.dir(".config/vorn");
  home.link(".config/vorn/config.json", real);
  ASSERT_FALSE(Config::defaults().save(home.root()));
  EXPECT_TRUE(fs::is_symlink(home / ".config/vorn/config.json"));
  EXPECT_EQ(Config::load(home.root()), Config::defaults());
  EXPECT_NE(test::readFile(real).find("~/workspace"), std::string::npos);
}

TEST(Config, SaveReportsAFolderThatCannotBeCreated) {
  test::TempTree home;
  // A regular file in the place of .config keeps the folder below it from being created, even for
  // root, so this needs no drop of privileges.
  home.write(".config", "a file where the folder should be");
  EXPECT_TRUE(Config::defaults().save(home.root()));
}

// A process killed at a random moment while it saves, again and again, leaves
// a file that decodes to the content before or the content it was writing.
// The home is on a memory file system where flushing costs nothing, so that
// the kills land in every step of a save (writing, renaming, between saves)
// rather than mostly in the wait for the disk; 1000 rounds take a few
// seconds (VORN_SOAK_ROUNDS sets another number).
TEST(Config, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewContent) {
  const fs::path memory = "/dev/shm";
  std::error_code ec;
  std::optional<test::TempTree> scratch;
  // The error code keeps is_directory from throwing. Without a writable /dev/shm the test runs in
  // the default place.
  if (fs::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0) {
    scratch.emplace(memory);
  } else {
    scratch.emplace();
  }
  const fs::path home = scratch->root();
  const Config small({"~/old"}, {}, "safe", 1, std::nullopt);
  // 200 roots of 58 characters make more than 11 KB, so a file cut short or mixed from both
  // contents would not compare equal to either configuration.
  const std::vector<std::string> manyRoots(200, "~/a/rather/long/project/folder/name/to/make/the/file/large");
  const Config large(manyRoots, {"~/keep"}, "moderate", 2, std::vector<std::string>{"docker"});
  ASSERT_FALSE(small.save(home));
  Config current = small;
  // The kills are spread over the time a forked child takes to save once
  // here, which the sanitizers and a busy machine stretch well past 3 ms.
  const auto started = std::chrono::steady_clock::now();
  if (const pid_t once = ::fork(); once == 0) {
    ::_exit(large.save(home) ? 1 : 0);
  } else {
    ASSERT_GE(once, 0);
    ::waitpid(once, nullptr, 0);
  }
  // Puts the small content back for the first round. The clock is still running, so saveMicros
  // covers the fork, the child's save and this one.
  ASSERT_FALSE(small.save(home));
  const auto saveMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
  // In microseconds: 500 measured gives the floor of 3000, and 5000 measured gives 15000.
  const auto window = static_cast<useconds_t>(std::max<long long>(3000, 3 * saveMicros));
  std::mt19937 rng(42);
  int replaced = 0;
  int kept = 0;
  const test::SoakRounds rounds(1000);
  for (int round = 0; rounds.runs(round); ++round) {
    // Each round saves the content the file does not hold, so that the result tells whether a save
    // got through.
    const Config& next = current == small ? large : small;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child never leaves this loop. Saves after its first write the same content again, so
      // only two results are possible however late the kill comes.
      for (;;) (void)next.save(home);
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, window)(rng));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto decoded = Config::decode(test::readFile(Config::filePath(home)));
    ASSERT_TRUE(decoded.has_value()) << "round " << round;
    ASSERT_TRUE(*decoded == current || *decoded == next) << "round " << round;
    (*decoded == next ? replaced : kept) += 1;
    // The next round starts from what survived: after a kept file the same change is tried again,
    // after a replaced one the opposite change.
    current = *decoded;
  }
  // Both outcomes happen, so the kills did land before and after a rename.
  EXPECT_GT(replaced, 0);
  EXPECT_GT(kept, 0);
  // A temporary is named only once it is complete: one left by a save killed
  // between naming and renaming it holds a whole configuration too.
  for (const auto& entry : fs::directory_iterator(home / ".config/vorn")) {
    const auto left = Config::decode(test::readFile(entry.path()));
    EXPECT_TRUE(left && (*left == small || *left == large)) << entry.path();
  }
}

}  // namespace
}  // namespace vorn
