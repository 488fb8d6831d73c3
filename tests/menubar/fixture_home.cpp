#include "fixture_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/clean_service.hpp"
#include "engine/executor.hpp"
#include "engine/process_probe.hpp"
#include "engine/safety_guard.hpp"
#include "model/environment.hpp"
#include "prepare/prepare_service.hpp"
#include "versiongate/in_memory_store.hpp"

namespace vorn::test {
namespace fs = std::filesystem;

void Hold::arm() { armed_.store(true, std::memory_order_release); }

void Hold::release() { armed_.store(false, std::memory_order_release); }

void Hold::waitIfArmed() {
  // Polls an atomic flag rather than waiting on a condition variable: the
  // thread sanitizer follows atomics, but not the mutex hand-over inside
  // the C library's condition waits.
  while (armed_.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureHome::FixtureHome()
    : homeEnv_("HOME", tree_.root().string()),
      configEnv_("XDG_CONFIG_HOME", (tree_.root() / ".config").string()),
      pathEnv_("PATH", (tree_.root() / "no-tools").string()),
      tmpEnv_("TMPDIR", (tree_.root() / "tmp").string()) {
  tree_.dir("no-tools");
  tree_.dir("tmp");
  folders_ = {
      {"gradle-caches", ".gradle/caches/modules-2/files/lib.jar", 128 * 1024},
      {"npm-cache", ".npm/_cacache/index-v5/entry", 96 * 1024},
      {"per-project-node_modules", "workspace/app/node_modules/left-pad/index.js", 80 * 1024},
      {"pip-cache", ".cache/pip/http/wheel", 64 * 1024},
      {"huggingface-cache", ".cache/huggingface/hub/model.bin", 32 * 1024},
  };
  for (const auto& f : folders_) tree_.file(f.file, f.bytes);
  tree_.write("workspace/app/package.json", "{}");
  // Build artefacts younger than the keep-recent period are spared.
  for (const auto& entry : fs::recursive_directory_iterator(tree_ / "workspace")) {
    setModifiedSecondsAgo(entry.path(), 30 * 24 * 3600);
  }
}

void FixtureHome::writeConfig(const std::string& json) { tree_.write(".config/vorn/config.json", json); }

void FixtureHome::empty() {
  for (const char* top : {".gradle", ".npm", ".cache", "workspace"}) fs::remove_all(tree_ / top);
}

AppServices FixtureHome::services() {
  const auto service = std::make_shared<const CleanService>(
      Environment::live(), std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}));
  // The prepare domain over this home, with the system's Flatpak and snap
  // folders below the tree (none there unless a test makes them).
  const auto prepare = std::make_shared<const PrepareService>(
      Environment::live(), std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
      [](const std::string&) { return 0; }, AppServices::unusedAfterMonths, std::chrono::system_clock::now(),
      std::make_shared<StubAppMetadata>(std::map<std::string, std::chrono::system_clock::time_point>{}),
      [] { return std::vector<SimRuntime>{}; }, std::vector{tree_ / "no-apps"}, SystemFolders::under(tree_ / "system"),
      std::make_shared<StubSandboxProbe>());
  AppServices services = AppServices::of(service, prepare);
  // The services are used only while this fixture lives (the models made
  // from it go first), so they may refer to its holds.
  services.clean.scan = [this, service](const ScanProgressCallback& onProgress) {
    scanHold.waitIfArmed();
    return service->scan([this, onProgress](const ScanProgress& progress) {
      if (onProgress) onProgress(progress);
      midScanHold.waitIfArmed();
    });
  };
  services.clean.clean = [this, service](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                         CleanControl* control) {
    cleanHold.waitIfArmed();
    return service->clean(targets, dryRun, force, control);
  };
  services.detectFamilies = [this, service] {
    detectHold.waitIfArmed();
    return detectedOverride ? *detectedOverride : service->detectFamilies();
  };
  return services;
}

std::unique_ptr<AppModel> FixtureHome::model(std::optional<VersionGate> gate) {
  auto model =
      std::make_unique<AppModel>(services(), std::move(gate), [this](const Environment&) { return services(); });
  model->refreshDisk();
  return model;
}

VersionGate gateWithMinimum(std::optional<std::string> minVersion) {
  return VersionGate("0.1.0", std::make_shared<InMemoryStore>(), [minVersion]() -> std::optional<std::string> {
    if (!minVersion) return std::nullopt;
    return R"({"minVersion": ")" + *minVersion + R"("})";
  });
}

bool waitUntilSettled(const AppModel& model) {
  return waitFor(
      [&] { return model.phase() != AppModel::Phase::scanning && model.phase() != AppModel::Phase::cleaning; });
}

QString shownText(const QString& buttonText) {
  QString text = buttonText;
  return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

bool shownIn(const QWidget* widget, const QWidget* window) { return widget && widget->isVisibleTo(window); }

std::shared_ptr<const HistoryStore> FixtureHome::history() const {
  return std::make_shared<const HistoryStore>(HistoryStore::defaultPath(), HistoryStore::kBrief);
}

Schedule FixtureHome::schedule() const { return {Schedule::userUnitDir(), Schedule::liveSystemctl()}; }

}  // namespace vorn::test
