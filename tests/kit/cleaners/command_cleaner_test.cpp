#include "cleaners/command_cleaner.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/l10n.hpp"

namespace vorn {
namespace {

CommandCleaner cleanerFor(std::string command, std::int64_t estimate, CommandCleaner::ToolPredicate available) {
  return CommandCleaner("cc", "Command cleaner", Family::docker, std::move(command), Level::aggressive,
                        Reversibility::regenerable, RegenCost::redownload, estimate, std::move(available));
}

TEST(CommandCleaner, ToolIsTheFirstSpaceSeparatedWord) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"brew cleanup -s", "brew"},
      {"  docker system prune -f", "docker"},
      {"", ""},
      {"   ", "   "},
      {"watchman", "watchman"},
      {"watchman watch-del-all; watchman shutdown-server", "watchman"},
      {"conda\tclean --all", "conda\tclean"},
      {"\tbrew cleanup", "\tbrew"},
      {R"(rm -rf "$TMPDIR"/metro-cache)", "rm"},
  };
  for (const auto& [command, tool] : cases) EXPECT_EQ(cleanerFor(command, 0, {}).tool(), tool) << command;
}

TEST(CommandCleaner, AbsentToolGivesNothing) {
  EXPECT_TRUE(cleanerFor("brew cleanup -s", 0, [](std::string_view) { return false; }).scan().empty());
}

TEST(CommandCleaner, PresentToolGivesOneCommandTarget) {
  std::vector<std::string> asked;
  const auto available = [&](std::string_view tool) {
    asked.emplace_back(tool);
    return true;
  };
  const auto unknown = cleanerFor("  docker system prune -f", 0, available).scan();
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].id(), "cc");
  EXPECT_EQ(unknown[0].name(), "Command cleaner");
  EXPECT_EQ(unknown[0].family(), Family::docker);
  EXPECT_EQ(unknown[0].kind(), CleanKind::command("  docker system prune -f"));
  EXPECT_EQ(unknown[0].sizeBytes(), 0);
  EXPECT_EQ(unknown[0].level(), Level::aggressive);
  EXPECT_EQ(unknown[0].reversibility(), Reversibility::regenerable);
  EXPECT_EQ(unknown[0].regenCost(), RegenCost::redownload);
  EXPECT_EQ(unknown[0].notes(), L10n::t("cleaner.note.unknownSize"));
  EXPECT_NE(unknown[0].notes(), "cleaner.note.unknownSize");

  const auto estimated = cleanerFor("brew cleanup -s", 5000, available).scan();
  ASSERT_EQ(estimated.size(), 1u);
  EXPECT_EQ(estimated[0].sizeBytes(), 5000);
  EXPECT_EQ(estimated[0].notes(), "");

  EXPECT_EQ(asked, (std::vector<std::string>{"docker", "brew"}));
}

TEST(CommandCleaner, WhichSearchesThePath) {
  EXPECT_TRUE(CommandCleaner::which("sh"));
  EXPECT_FALSE(CommandCleaner::which("vorn-no-such-tool-7f3a"));
  EXPECT_FALSE(CommandCleaner::which(""));
}

TEST(CommandCleaner, WhichIsTheDefaultPredicate) {
  const auto make = [](std::string command) {
    return CommandCleaner("cc", "n", Family::devMisc, std::move(command), Level::safe, Reversibility::regenerable,
                          RegenCost::rebuild, 0);
  };
  EXPECT_EQ(make("sh -c true").scan().size(), 1u);
  EXPECT_TRUE(make("vorn-no-such-tool-7f3a --clean").scan().empty());
}

}  // namespace
}  // namespace vorn
