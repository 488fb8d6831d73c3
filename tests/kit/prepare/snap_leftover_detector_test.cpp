/*
 * Checks that a folder left in ~/snap by a removed snap is offered for deletion, and that doubt
 * about the snap's state withholds it. SnapHome builds a throwaway home and system root holding
 * one installed and one removed snap, and its scan() runs the detector over them with stubbed
 * process and sandbox answers. The first test pins the fields of the resulting target; the second
 * alters the tree or the stub answers and expects nothing.
 */
#include "prepare/snap_leftover_detector.hpp"

#include <gtest/gtest.h>

#include "platform/directory_sizer.hpp"
#include "support/target_ids.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using test::TempTree;
namespace fs = std::filesystem;

using test::idsOf;

// ~/snap as snapd lays it out (revisions, "common", a "current" link) for one
// installed snap and one removed one.
struct SnapHome {
  TempTree tree;
  fs::path home = tree.dir("home");
  // Members initialise in declaration order, so tree has to stay first: home and system are both
  // built from it.
  SystemFolders system = SystemFolders::under(tree / "root");

  SnapHome() {
    for (const char* name : {"kept-tool", "gone-tool"}) {
      tree.file(fs::path("home/snap") / name / "42/.config/settings", 5000);
      tree.file(fs::path("home/snap") / name / "common/cache.db", 7000);
      tree.link(fs::path("home/snap") / name / "current", "42");
    }
    // This folder under root/snap is what marks kept-tool as installed; gone-tool has none, so it
    // alone becomes a target.
    tree.dir("root/snap/kept-tool/42");
    tree.dir("root/snap/bin");
  }

  std::vector<CleanTarget> scan(std::vector<std::string> runningFragments = {},
                                std::set<std::string, std::less<>> sandboxed = {}) const {
    return SnapLeftoverDetector(
               home, system,
               std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::move(runningFragments)),
               std::make_shared<StubSandboxProbe>(std::move(sandboxed)))
        .scan();
  }
};

TEST(SnapLeftoverDetectorTest, ARemovedSnapsFolderIsOneTarget) {
  const SnapHome f;
  const auto targets = f.scan();
  ASSERT_EQ(idsOf(targets), std::vector<std::string>{"snap:gone-tool"});
  const auto& t = targets[0];
  EXPECT_EQ(t.name(), L10n::t("cleaner.snapLeftover.target", std::string("gone-tool")));
  EXPECT_EQ(t.family(), Family::appLeftovers);
  EXPECT_EQ(t.kind(), CleanKind::path({f.home / "snap/gone-tool"}));
  EXPECT_EQ(t.sizeBytes(), DirectorySizer::size(f.home / "snap/gone-tool"));
  // The two files hold 5000 + 7000 = 12000 bytes; a lower bound leaves room for sizes counted in
  // whole disk blocks.
  EXPECT_GE(t.sizeBytes(), 12000);
  EXPECT_EQ(t.reversibility(), Reversibility::userData);
  EXPECT_EQ(t.level(), Level::moderate);
  EXPECT_EQ(t.notes(), L10n::t("cleaner.removedApp.note"));
}

TEST(SnapLeftoverDetectorTest, WhatIsNotOffered) {
  struct Case {
    const char* what;
    std::function<void(SnapHome&)> arrange;
    std::vector<std::string> running;
    std::set<std::string, std::less<>> sandboxed;
  };
  // With no usable snaps folder, a removed snap cannot be told from an installed one, so the first
  // two cases expect silence.
  const Case cases[] = {
      {"no snaps folder", [](SnapHome& f) { fs::remove_all(f.tree / "root/snap"); }, {}, {}},
      {"a snaps folder that is a file",
       [](SnapHome& f) {
         fs::remove_all(f.tree / "root/snap");
         f.tree.write("root/snap", "");
       },
       {},
       {}},
      {"a program of the snap runs", [](SnapHome&) {}, {"/snap/gone-tool/42/usr/bin/gone-tool --x"}, {}},
      {"its launcher runs", [](SnapHome&) {}, {"/snap/bin/gone-tool.helper"}, {}},
      {"a process inside its sandbox", [](SnapHome&) {}, {}, {"gone-tool"}},
      {"a protected name", [](SnapHome& f) { fs::rename(f.home / "snap/gone-tool", f.home / "snap/firefox"); }, {}, {}},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh tree, because arrange may delete or rename parts of it.
    SnapHome f;
    c.arrange(f);
    EXPECT_TRUE(f.scan(c.running, c.sandboxed).empty()) << c.what;
  }
  // Another snap's programs, whose names merely begin alike, do not count.
  const SnapHome f;
  EXPECT_EQ(idsOf(f.scan({"/snap/gone-tool-pro/7/bin/x"})), std::vector<std::string>{"snap:gone-tool"});
}

}  // namespace
}  // namespace vorn
