#include "command_line_link.hpp"

#include <gtest/gtest.h>

#include <QProcess>

#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(CommandLineLink, LinksTheToolAndReplacesAnEarlierLinkTheSecondTime) {
  test::TempTree tree;
  const auto tool = tree.write("app/bin/vorn", "#!/bin/sh\n");
  tree.file("other-tool");
  const CommandLineLink cli(qpath(tool), qpath(tree / "usr/local/bin"));
  for (int round = 0; round < 2; ++round) {
    const auto outcome = cli.install();
    EXPECT_TRUE(outcome.installed);
    EXPECT_EQ(outcome.message.toStdString(), L10n::t("settings.cli.ok"));
    ASSERT_TRUE(fs::is_symlink(tree / "usr/local/bin/vorn"));
    EXPECT_EQ(fs::read_symlink(tree / "usr/local/bin/vorn"), tool);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tree / "usr/local/bin")) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary link left beside it";
    // Between the rounds a link to something else stands in the way.
    fs::remove(tree / "usr/local/bin/vorn");
    fs::create_symlink(tree / "other-tool", tree / "usr/local/bin/vorn");
  }
}

TEST(CommandLineLink, AToolMissingFromTheInstallationTouchesNothing) {
  test::TempTree tree;
  const CommandLineLink cli(qpath(tree / "app/bin/vorn"), qpath(tree / "usr/local/bin"));
  const auto outcome = cli.install();
  EXPECT_FALSE(outcome.installed);
  EXPECT_EQ(outcome.message.toStdString(), L10n::t("settings.cli.notbundled"));
  EXPECT_FALSE(fs::exists(tree / "usr"));
}

// A file or a folder at the link's place is someone's own: left as it is,
// and the user told; only a link is ever replaced, and in one rename.
TEST(CommandLineLink, AFileOrAFolderAtTheLinkPathIsLeftAlone) {
  for (const char* kind : {"file", "folder"}) {
    test::TempTree tree;
    const auto tool = tree.write("app/bin/vorn", "#!/bin/sh\n");
    const auto kept = std::string(kind) == "file" ? tree.write("usr/local/bin/vorn", "my own vorn script")
                                                  : tree.write("usr/local/bin/vorn/keep.txt", "mine");
    const CommandLineLink cli(qpath(tool), qpath(tree / "usr/local/bin"));
    const auto outcome = cli.install();
    EXPECT_FALSE(outcome.installed) << kind;
    EXPECT_FALSE(outcome.handRun) << kind;
    EXPECT_EQ(outcome.message.toStdString(), L10n::t("settings.cli.occupied", cli.linkPath().toStdString())) << kind;
    EXPECT_FALSE(fs::is_symlink(tree / "usr/local/bin/vorn")) << kind;
    EXPECT_EQ(test::readFile(kept), std::string(kind) == "file" ? "my own vorn script" : "mine") << kind;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tree / "usr/local/bin")) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"vorn"}) << "nothing made beside it";
  }
}

TEST(CommandLineLink, AFolderThatCannotBeMadeGivesTheHandRunCommand) {
  test::TempTree tree;
  const auto tool = tree.write("app/bin/vorn", "#!/bin/sh\n");
  tree.write("usr", "a file where the folder should be");
  const CommandLineLink cli(qpath(tool), qpath(tree / "usr/local/bin"));
  const auto outcome = cli.install();
  EXPECT_FALSE(outcome.installed);
  EXPECT_EQ(outcome.message, cli.handRunCommand());
}

TEST(CommandLineLink, TheDefaultLinkIsUsrLocalBinVorn) {
  const CommandLineLink cli(QStringLiteral("/opt/vorn/bin/vorn"));
  EXPECT_EQ(cli.linkPath(), QStringLiteral("/usr/local/bin/vorn"));
  EXPECT_EQ(cli.handRunCommand(), QStringLiteral("sudo ln -sfn '/opt/vorn/bin/vorn' /usr/local/bin/vorn"));
}

TEST(CommandLineLink, HandRunCommandQuotesPathsSoTheShellReadsThemLiterally) {
  // Each awkward path, run through a real shell, must come back as one
  // unchanged word: no splitting, no expansion, no early end of the quote.
  const char* paths[] = {"/opt/My Apps/vorn", "/opt/it's/vorn", "/opt/$HOME/vorn", "/opt/`id`/vorn",
                         "/opt/a\"b/vorn",    "/opt/x;y/vorn",  "/opt/''/vorn",    "/opt/\\n/vorn"};
  for (const char* path : paths) {
    const QString word = CommandLineLink::shellQuoted(QString::fromUtf8(path), true);
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + word});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.readAllStandardOutput().toStdString(), path) << word.toStdString();
  }
  EXPECT_EQ(CommandLineLink::shellQuoted(QStringLiteral("/usr/local/bin/vorn"), false),
            QStringLiteral("/usr/local/bin/vorn"));
  EXPECT_EQ(CommandLineLink::shellQuoted(QStringLiteral("/tmp/a b/vorn"), false), QStringLiteral("'/tmp/a b/vorn'"));
}

TEST(CommandLineLink, TheBundledToolIsBesideTheExecutable) {
  EXPECT_TRUE(CommandLineLink::bundledTool().endsWith(QStringLiteral("/bin/vorn")));
}

}  // namespace
}  // namespace vorn
