#include "fixture_home.hpp"

#include <gtest/gtest.h>

#include "engine/executor.hpp"
#include "engine/process_probe.hpp"
#include "engine/safety_guard.hpp"
#include "model/environment.hpp"
#include "util/directory_sizer.hpp"
#include "versiongate/in_memory_store.hpp"

namespace vorn::test {
namespace fs = std::filesystem;

void Hold::arm() {
  std::lock_guard lock(mutex_);
  armed_ = true;
}

void Hold::release() {
  {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }
  released_.notify_all();
}

void Hold::waitIfArmed() {
  std::unique_lock lock(mutex_);
  // Bounded, so a test that forgets to release fails instead of hanging.
  released_.wait_for(lock, std::chrono::seconds(60), [this] { return !armed_; });
}

FixtureHome::FixtureHome()
    : homeEnv_("HOME", tree_.root().string()), configEnv_("XDG_CONFIG_HOME", (tree_.root() / ".config").string()) {
  folders_ = {
      {"fixture-npm", "npm cache", Family::jsPackages, ".npm/_cacache", 96 * 1024, Level::safe, RegenCost::redownload},
      {"fixture-pip", "pip cache", Family::python, ".cache/pip", 64 * 1024, Level::safe, RegenCost::redownload},
      {"fixture-gradle", "Gradle caches", Family::androidGradle, ".gradle/caches", 128 * 1024, Level::moderate,
       RegenCost::redownload},
      {"fixture-node-modules", "node_modules in workspace/app", Family::perProject, "workspace/app/node_modules",
       80 * 1024, Level::moderate, RegenCost::rebuild},
      {"fixture-ide", "IDE indexes", Family::devMisc, ".cache/JetBrains/index", 32 * 1024, Level::aggressive,
       RegenCost::reindex},
  };
  for (const auto& f : folders_) {
    tree_.file(f.relative / "blob-a", f.bytes / 2);
    tree_.file(f.relative / "blob-b", f.bytes / 2);
  }
}

void FixtureHome::writeConfig(const std::string& json) { tree_.write(".config/vorn/config.json", json); }

AppServices FixtureHome::services() {
  AppServices services;
  const fs::path homePath = home();
  const auto folders = folders_;
  // The services are used only while this fixture lives (the models made
  // from it go first), so they may refer to its holds.
  services.clean.scan = [this, homePath, folders](const ScanProgressCallback& onProgress) {
    scanHold.waitIfArmed();
    std::vector<CleanTarget> found;
    ScanProgress progress{0, folders.size(), 0};
    for (const auto& f : folders) {
      const fs::path path = homePath / f.relative;
      ++progress.finished;
      if (fs::exists(path)) {
        const auto size = DirectorySizer::size(path);
        progress.bytesFound += size;
        found.emplace_back(f.id, f.name, f.family, CleanKind::path({path}), size, Reversibility::regenerable,
                           f.regenCost, f.level, "");
      }
      if (onProgress) onProgress(progress);
      if (progress.finished == 1) midScanHold.waitIfArmed();
    }
    return found;
  };
  services.clean.clean = [this, homePath](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force) {
    cleanHold.waitIfArmed();
    const Executor executor(SafetyGuard(homePath, {homePath}, {}, {}), dryRun, force,
                            std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
                            Executor::shell);
    return executor.execute(targets);
  };
  // The prepare domain of this home holds nothing.
  services.prepare.scan = [](const ScanProgressCallback&) { return std::vector<CleanTarget>{}; };
  services.prepare.clean = [](const std::vector<CleanTarget>&, DryRun, Force) { return ExecutionReport{}; };
  services.detectFamilies = [this] {
    detectHold.waitIfArmed();
    return detected;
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

}  // namespace vorn::test
