#include "login_item_service.hpp"

#include <gtest/gtest.h>

#include <QProcess>

#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {

QString qfile(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST(AutostartEntry, DefaultFolderFollowsXdgConfigHome) {
  test::ScopedEnv home("HOME", "/home/someone");
  {
    test::ScopedEnv config("XDG_CONFIG_HOME", "/home/someone/settings");
    EXPECT_EQ(AutostartEntry::defaultFolder(), QStringLiteral("/home/someone/settings/autostart"));
  }
  {
    test::ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere/config");  // outside home: ignored
    EXPECT_EQ(AutostartEntry::defaultFolder(), QStringLiteral("/home/someone/.config/autostart"));
  }
  {
    test::ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(AutostartEntry::defaultFolder(), QStringLiteral("/home/someone/.config/autostart"));
  }
  test::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(AutostartEntry::defaultFolder(), QStringLiteral("/home/someone/.config/autostart"));
}

TEST(AutostartEntry, RegisterWritesTheEntryAndUnregisterRemovesIt) {
  test::TempTree tree;
  AutostartEntry entry(qfile(tree / "config/autostart"), QStringLiteral("/opt/vorn/bin/vorn-menubar"));
  EXPECT_FALSE(entry.isEnabled());
  EXPECT_EQ(entry.registerItem(), std::nullopt);
  EXPECT_TRUE(entry.isEnabled());
  const std::string text = test::readFile(tree / "config/autostart/vorn-menubar.desktop");
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=\"/opt/vorn/bin/vorn-menubar\"\n"), std::string::npos);
  EXPECT_EQ(entry.registerItem(), std::nullopt) << "registering again replaces the entry";
  EXPECT_EQ(entry.unregisterItem(), std::nullopt);
  EXPECT_FALSE(entry.isEnabled());
  EXPECT_FALSE(std::filesystem::exists(tree / "config/autostart/vorn-menubar.desktop"));
  EXPECT_EQ(entry.unregisterItem(), std::nullopt) << "nothing to remove is no failure";
}

TEST(AutostartEntry, HiddenTrueInTheMainGroupMeansDisabled) {
  test::TempTree tree;
  AutostartEntry entry(qfile(tree.root()), QStringLiteral("/x"));
  const struct {
    const char* text;
    bool enabled;
  } cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=x\n", true},
      {"[Desktop Entry]\nHidden=true\nExec=x\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n", true},
      {"", true},
  };
  for (const auto& c : cases) {
    tree.write("vorn-menubar.desktop", c.text);
    EXPECT_EQ(entry.isEnabled(), c.enabled) << c.text;
  }
}

TEST(AutostartEntry, ExecQuotesEveryReservedCharacter) {
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/vorn-menubar", R"("/usr/bin/vorn-menubar")"},
      {"/opt/My Apps/vorn", R"("/opt/My Apps/vorn")"},
      {"/opt/a\"b/vorn", R"("/opt/a\\"b/vorn")"},
      {"/opt/$HOME/vorn", R"("/opt/\\$HOME/vorn")"},
      {"/opt/`x`/vorn", R"("/opt/\\`x\\`/vorn")"},
      {"/opt/back\\slash/vorn", R"("/opt/back\\\\slash/vorn")"},
      {"/opt/100%/vorn", R"("/opt/100%%/vorn")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AutostartEntry::execArgument(QString::fromUtf8(c.path)).toStdString(), c.exec) << c.path;
  }
}

TEST(AutostartEntry, FailureCarriesTheSystemsDescription) {
  test::TempTree tree;
  tree.write("config", "a file where the folder should be");
  AutostartEntry entry(qfile(tree / "config/autostart"), QStringLiteral("/x"));
  const auto error = entry.registerItem();
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->isEmpty());
  EXPECT_FALSE(entry.isEnabled());
}

}  // namespace
}  // namespace vorn
