#include "single_instance.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <filesystem>

#include "fixture_home.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

QString qstr(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(SingleInstance, ALaterStartAsksTheRunningOneForItsPanelAndEnds) {
  test::TempTree folder;
  SingleInstance running(qstr(folder.root()));
  ASSERT_TRUE(running.claim());
  QSignalSpy shows(&running, &SingleInstance::showRequested);
  for (int start = 0; start < 2; ++start) {
    SingleInstance later(qstr(folder.root()));
    EXPECT_FALSE(later.claim());
    ASSERT_TRUE(shows.wait(20000)) << "start " << start;
  }
  EXPECT_EQ(shows.size(), 2);
  // Once the running one gives up its claim, the next start is the one.
  running.release();
  SingleInstance next(qstr(folder.root()));
  EXPECT_TRUE(next.claim());
}

// The real program, started twice for one user: the second start ends at
// once, the first keeps running.
TEST(SingleInstance, TheProgramStartedTwiceRunsOnce) {
  test::FixtureHome home;
  home.writeConfig();
  test::TempTree runtime;
  fs::permissions(runtime.root(), fs::perms::owner_all);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qstr(runtime.root()));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/vorn-menubar");
  ASSERT_TRUE(QFile::exists(program)) << program.toStdString();

  QProcess first;
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(20000));
  const auto socket = runtime.root() / "vorn-menubar.socket";
  EXPECT_TRUE(test::waitFor([&] { return fs::exists(socket); })) << "the first start listens";

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(program, {});
  EXPECT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  // A program that dies leaves its lock and socket file behind; the next
  // start is the one, and listens where the dead one did.
  first.kill();
  EXPECT_TRUE(first.waitForFinished(20000));
  ASSERT_TRUE(fs::exists(socket));
  SingleInstance next(qstr(runtime.root()));
  ASSERT_TRUE(next.claim());
  QSignalSpy shows(&next, &SingleInstance::showRequested);
  SingleInstance later(qstr(runtime.root()));
  EXPECT_FALSE(later.claim());
  EXPECT_TRUE(shows.wait(20000));
}

}  // namespace
}  // namespace vorn
