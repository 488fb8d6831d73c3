#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_model.hpp"
#include "automation/schedule.hpp"
#include "history/history_store.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"
#include "versiongate/version_gate.hpp"

namespace vorn::test {

// Holds a worker until the test lets it go, so a test can look at the
// screens while a scan or a clean run is under way.
class Hold {
 public:
  void arm();
  void release();
  void waitIfArmed();

 private:
  std::atomic<bool> armed_{false};
};

// One reclaimable folder of the fixture home and the registry entry that finds it.
struct FixtureFolder {
  std::string id;
  std::filesystem::path file;  // below the home folder
  std::size_t bytes;
};

// A home folder of a developer, in a temporary tree, set as HOME (with its
// own temporary folder and a PATH without tools) for the life of the object:
// caches and build artefacts of several tools, scanned, detected and removed
// by the real clean service.
class FixtureHome {
 public:
  FixtureHome();

  const TempTree& tree() const { return tree_; }
  std::filesystem::path home() const { return tree_.root(); }
  const std::vector<FixtureFolder>& folders() const { return folders_; }

  // Writes a configuration file, so that onboarding is not offered.
  void writeConfig(const std::string& json = R"({"projectRoots": ["~/workspace"], "extraExclusions": [],
      "defaultLevel": "moderate", "keepRecentDays": 3})");
  // Removes every reclaimable folder, leaving a home with nothing to find.
  void empty();

  // The services over this home: the clean service with a probe that sees
  // no running tool, and an empty prepare domain. The holds apply when armed;
  // detectedOverride, when set, replaces the clean service's detection.
  AppServices services();
  // A model over services(); with gate, its minimum-version check.
  std::unique_ptr<AppModel> model(std::optional<VersionGate> gate = std::nullopt);
  // The history in this home's state folder, and the schedule of its units
  // through the systemctl that PATH finds, as the widgets take them.
  std::shared_ptr<const HistoryStore> history() const;
  Schedule schedule() const;

  std::optional<std::set<Family>> detectedOverride;
  Hold scanHold;     // before the scan looks at anything
  Hold midScanHold;  // once the first part of the scan has reported
  Hold cleanHold;
  Hold detectHold;

 private:
  TempTree tree_;
  ScopedEnv homeEnv_;
  ScopedEnv configEnv_;
  ScopedEnv pathEnv_;
  ScopedEnv tmpEnv_;
  std::vector<FixtureFolder> folders_;
};

// A gate whose published minimum is minVersion (nothing: the download fails).
VersionGate gateWithMinimum(std::optional<std::string> minVersion);

// Runs the event loop until done() holds; false after 20 s.
template <class Pred>
bool waitFor(Pred done) {
  return QTest::qWaitFor(done, 20000);
}

// Waits until the model is neither scanning nor cleaning.
bool waitUntilSettled(const AppModel& model);

// A button's text as the user reads it ("&&" shows as "&").
QString shownText(const QString& buttonText);

// The child of the given type and object name; fails the test when missing.
template <class W>
W* child(const QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(QString::fromUtf8(name));
  if (!w) ADD_FAILURE() << "no child named " << name;
  return w;
}

// Whether the widget would be shown while its window is (and is not hidden
// by a hidden parent inside it).
bool shownIn(const QWidget* widget, const QWidget* window);

}  // namespace vorn::test
