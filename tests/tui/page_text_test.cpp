// The details and report pages: everything `vorn show` and a clean run's
// report say, line by line, with the path lines where the details say.
#include <gtest/gtest.h>

#include "tui/page_text.hpp"

namespace vorn::tui {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + '\n';
  return out;
}

CleanTarget projectTarget() {
  const CleanTarget plain(
      "node-modules", "node_modules in projects", Family::perProject,
      CleanKind::path({"/home/me/work/a/node_modules", "/home/me/work/b/node_modules", "/home/me/work/c/node_modules"}),
      3072, Reversibility::regenerable, RegenCost::redownload, Level::safe, "");
  return plain
      .explained({{"/home/me/work/a/node_modules", 2048, "/home/me/work", "a", 0},
                  {"/home/me/work/b/node_modules", 1024, "/home/me/work", "b", 512},
                  {"/home/me/work/c/node_modules", 0, "/home/me/work", "c", 0}},
                 {TargetOrigin::Rule::artefact, "", "node_modules", "package.json", "", ""})
      .leavingOut(
          {{{"/home/me/work/c/node_modules", 0, "/home/me/work", "c", 0}, "In use by a running program: node"}});
}

TEST(PageText, DetailsSayEverythingAndTheirPathLinesFollowTheHeading) {
  const CleanTarget t = projectTarget();
  const DetailsPage page =
      detailsPage(t, {{"Protected path: /home/me/work/a", "Symbolic link, not followed: x"}, 2048});
  const std::string text = joined(page.lines);
  for (const char* said : {"node_modules in projects  (node-modules)", "Category", "Size",
                           "safe, regenerable, redownload", "Found", "beside package.json", "Preselection", "Shared",
                           "Growth", "2.00 KB a day", "Removal now   would be skipped: Protected path: /home/me/work/a",
                           "would be skipped: Symbolic link, not followed: x", "Paths (2)", "Left out (1)",
                           "c/node_modules  a clean run would skip it: In use by a running program"}) {
    EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
  }
  // One line for each path, in pathSizes() order, right after the heading.
  const auto paths = t.pathSizes();
  ASSERT_EQ(paths.size(), 2u);
  ASSERT_GE(page.lines.size(), page.firstPath + paths.size());
  EXPECT_EQ(page.lines[page.firstPath - 1], "  Paths (2)");
  EXPECT_EQ(page.lines[page.firstPath], "    2.00 KB  a/node_modules  (project a in /home/me/work)");
  EXPECT_EQ(page.lines[page.firstPath + 1], "    1.00 KB  b/node_modules  (project b in /home/me/work)");

  // Nothing stopping it, no history, a command: said so, with no path lines.
  const CleanTarget command("brew", "Homebrew cleanup", Family::devMisc, CleanKind::command("brew cleanup"), 0,
                            Reversibility::regenerable, RegenCost::redownload, Level::moderate, "");
  const DetailsPage commandPage = detailsPage(command, {});
  const std::string commandText = joined(commandPage.lines);
  EXPECT_NE(commandText.find("nothing stops it: a clean run would remove it"), std::string::npos) << commandText;
  EXPECT_NE(commandText.find("Runs: brew cleanup"), std::string::npos) << commandText;
  EXPECT_EQ(commandText.find("Growth"), std::string::npos) << commandText;
  EXPECT_EQ(commandPage.firstPath, commandPage.lines.size());
}

TEST(PageText, TheReportSaysWhatHappenedToEachTarget) {
  const std::vector<CleanTarget> targets{projectTarget()};
  ExecutionReport report;
  report.freedBytes = 4096;
  report.deleted = {"node-modules", std::string(ExecutionReport::pendingRemovalsId)};
  report.partial = {"konan"};
  report.skipped = {{"cargo-registry", "In use by a running program: cargo"}};
  report.errors = {{"brew", "Command failed (exit code 1)"}};
  report.failedRemovals = {"konan"};
  report.finished = {{"npm-cache", "npm cache", 1024, true}};
  const std::string text = joined(reportPage(report, targets, false));
  for (const char* said : {"Freed 4.00 KB.", "Finished an interrupted removal: npm cache, 1.00 KB freed.",
                           "Deleted (1):", "node_modules in projects  node-modules",
                           "Partly deleted (1):", "Skipped (1):", "cargo-registry  In use by a running program: cargo",
                           "Errors (1):", "brew  Command failed (exit code 1)",
                           "1 target could not be removed in full; the reasons are above."}) {
    EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
  }
  // The journal's own target has the line above, not a row of its own.
  EXPECT_EQ(text.find("Unfinished removals"), std::string::npos) << text;

  const std::string dry = joined(reportPage(report, targets, true));
  EXPECT_NE(dry.find("Dry run: nothing was removed. A real run would free 4.00 KB."), std::string::npos) << dry;
  EXPECT_NE(dry.find("Would delete (1):"), std::string::npos) << dry;

  ExecutionReport refused;
  refused.refused = "Another clean run is going on";
  EXPECT_EQ(reportPage(refused, targets, false), std::vector<std::string>{"Another clean run is going on"});
}

}  // namespace
}  // namespace vorn::tui
