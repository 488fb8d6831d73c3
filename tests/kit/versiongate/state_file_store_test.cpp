#include "versiongate/state_file_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

TEST(StateFileStore, DefaultPathFollowsTheStateFolderRules) {
  struct Case {
    std::optional<std::string> stateHome;
    std::optional<std::string> home;
    fs::path expected;
  };
  const std::vector<Case> cases{
      {"/home/u/xdg/state", "/home/u", "/home/u/xdg/state/vorn/store.json"},
      {"/xdg/state", "/home/u", "/home/u/.local/state/vorn/store.json"},      // outside home
      {"relative/state", "/home/u", "/home/u/.local/state/vorn/store.json"},  // only absolute paths count
      {"", "/home/u", "/home/u/.local/state/vorn/store.json"},
      {std::nullopt, "/home/u", "/home/u/.local/state/vorn/store.json"},
  };
  for (const auto& c : cases) {
    const test::ScopedEnv state("XDG_STATE_HOME", c.stateHome);
    const test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(StateFileStore::defaultPath(), c.expected) << c.stateHome.value_or("(unset)");
  }
  const test::ScopedEnv state("XDG_STATE_HOME", std::nullopt);
  const test::ScopedEnv home("HOME", std::nullopt);  // the password database then
  EXPECT_EQ(StateFileStore::defaultPath().filename(), "store.json");
  EXPECT_TRUE(StateFileStore::defaultPath().is_absolute());
}

TEST(StateFileStore, ValuesOutliveTheInstanceThatWroteThem) {
  test::TempTree tree;
  const test::ScopedEnv home("HOME", tree.root().string());
  const test::ScopedEnv state("XDG_STATE_HOME", (tree / "state").string());
  {
    StateFileStore writer;
    EXPECT_EQ(writer.file(), tree / "state/vorn/store.json");
    EXPECT_EQ(writer.string("minVersionCached"), std::nullopt);
    writer.set("1.4.2", "minVersionCached");
    writer.set("x", "other");
  }
  struct stat st {};
  ASSERT_EQ(::stat((tree / "state/vorn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700U);  // the folder is the user's alone

  StateFileStore reader;
  EXPECT_EQ(reader.string("minVersionCached"), "1.4.2");
  reader.set("2.0", "minVersionCached");
  reader.set(std::nullopt, "other");
  reader.set(std::nullopt, "never-there");
  const StateFileStore again;
  EXPECT_EQ(again.string("minVersionCached"), "2.0");
  EXPECT_EQ(again.string("other"), std::nullopt);
}

TEST(StateFileStore, AWriteReplacesTheFileInOneStep) {
  test::TempTree tree;
  const fs::path file = tree / "vorn/store.json";
  StateFileStore store(file);
  store.set("1.0", "k");
  ::chmod(file.c_str(), 0600);
  const std::string before = test::readFile(file);
  struct stat old {};
  ASSERT_EQ(::stat(file.c_str(), &old), 0);

  // A reader that opened the file before the write keeps reading the whole
  // old content: the new file was renamed into place, not written over it.
  std::ifstream open(file, std::ios::binary);
  store.set("2.0", "k");
  const std::string seen((std::istreambuf_iterator<char>(open)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, before);

  struct stat now {};
  ASSERT_EQ(::stat(file.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mode & 0777, 0600U);
  EXPECT_EQ(store.string("k"), "2.0");
  std::vector<fs::path> entries(fs::directory_iterator(tree / "vorn"), fs::directory_iterator());
  EXPECT_EQ(entries, std::vector<fs::path>{file});  // no temporary file left behind
}

TEST(StateFileStore, ADamagedFileReadsAsEmptyAndOtherMembersSurviveWrites) {
  test::TempTree tree;
  const fs::path file = tree.write("vorn/store.json", "{\"k\": \"1.0\", trunc");
  StateFileStore store(file);
  EXPECT_EQ(store.string("k"), std::nullopt);
  store.set("2.0", "k");
  EXPECT_EQ(store.string("k"), "2.0");

  tree.write("vorn/store.json", R"({"k": "1.0", "n": 7, "list": [1]})");
  EXPECT_EQ(store.string("n"), std::nullopt);  // not a string
  store.set(std::nullopt, "k");
  EXPECT_EQ(store.string("k"), std::nullopt);
  const std::string text = test::readFile(file);
  EXPECT_NE(text.find("\"n\": 7"), std::string::npos) << text;
  EXPECT_NE(text.find("\"list\""), std::string::npos) << text;
}

TEST(StateFileStore, AFifoInPlaceOfTheFileReadsAsEmptyWithoutBlocking) {
  test::TempTree tree;
  tree.dir("vorn");
  const fs::path file = tree / "vorn/store.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const int rc = test::runInChild([&] {
    StateFileStore store(file);
    if (store.string("k") != std::nullopt) return 1;
    store.set("2.0", "k");
    return store.string("k") == "2.0" ? 0 : 2;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
}

TEST(StateFileStore, AnUnwritablePlaceKeepsNothingAndFailsSilently) {
  test::TempTree tree;
  tree.write("vorn", "a file where the folder should be");
  StateFileStore store(tree / "vorn/store.json");
  store.set("1.0", "k");
  EXPECT_EQ(store.string("k"), std::nullopt);
  EXPECT_EQ(test::readFile(tree / "vorn"), "a file where the folder should be");

  StateFileStore nowhere{fs::path()};
  nowhere.set("1.0", "k");
  EXPECT_EQ(nowhere.string("k"), std::nullopt);
}

TEST(StateFileStore, ConcurrentWritesOfDifferentKeysAreAllKept) {
  test::TempTree tree;
  const fs::path file = tree / "vorn/store.json";
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&file, t] {
      StateFileStore store(file);  // one instance each, one file
      for (int i = 0; i < 10; ++i) store.set(std::to_string(i), "key" + std::to_string(t) + "." + std::to_string(i));
    });
  }
  for (auto& w : writers) w.join();
  const StateFileStore store(file);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(store.string("key" + std::to_string(t) + "." + std::to_string(i)), std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace vorn
