// The picker over stand-in services whose scan runs two cleaners through the
// real Scanner: one that answers at once and one that waits until the file
// named by the first argument exists, so that a test sees rows appear while
// a cleaner is still running. A second argument makes a service fail where
// it names: "details-throws" and "details-runs-out-of-memory" (on the
// screen's thread, when a target's details open), "removal-throws" (on the
// removal's thread).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "cleaners/cleaner.hpp"
#include "engine/scanner.hpp"
#include "tui/picker.hpp"

namespace {

using namespace vorn;
namespace fs = std::filesystem;

CleanTarget standInTarget(const std::string& id, const std::string& name, std::int64_t size) {
  return CleanTarget(id, name, Family::devMisc, CleanKind::path({"/nonexistent/" + id}), size,
                     Reversibility::regenerable, RegenCost::redownload, Level::safe, "");
}

class StandInCleaner : public Cleaner {
 public:
  StandInCleaner(std::string id, std::string name, std::int64_t size, fs::path waitFor)
      : id_(std::move(id)), name_(std::move(name)), size_(size), waitFor_(std::move(waitFor)) {}
  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::devMisc; }
  std::vector<CleanTarget> scan() const override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!waitFor_.empty() && !fs::exists(waitFor_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {standInTarget(id_, name_, size_)};
  }

 private:
  std::string id_;
  std::string name_;
  std::int64_t size_;
  fs::path waitFor_;
};

class StandInServices final : public tui::PickerServices {
 public:
  StandInServices(fs::path release, std::string fault) : release_(std::move(release)), fault_(std::move(fault)) {}

  std::vector<CleanTarget> scan(tui::Tab tab, const ScanProgressCallback& progress) const override {
    if (tab != tui::Tab::devCaches) return {};
    return Scanner({std::make_shared<StandInCleaner>("quick", "Quick target", 4096, fs::path()),
                    std::make_shared<StandInCleaner>("slow", "Slow target", 8192, release_)},
                   progress)
        .scan();
  }
  ExecutionReport clean(tui::Tab, const std::vector<CleanTarget>&, CleanControl&) const override {
    if (fault_ == "removal-throws") throw std::runtime_error("injected failure");
    return {};
  }
  tui::TargetFacts details(tui::Tab, const CleanTarget&) const override {
    if (fault_ == "details-throws") throw std::runtime_error("injected failure");
    // What operator new throws when the allocator has nothing left.
    if (fault_ == "details-runs-out-of-memory") throw std::bad_alloc();
    return {};
  }
  std::optional<DiskSpace> freeSpace() const override { return std::nullopt; }
  bool openFolder(const fs::path&) const override { return false; }

 private:
  fs::path release_;
  std::string fault_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const StandInServices services(argv[1], argc > 2 ? argv[2] : "");
  const tui::PickerExit exit = tui::runPicker(services, {});
  // As the command-line tool does.
  if (!exit.error.empty()) std::fprintf(stderr, "vorn: %s\n", exit.error.c_str());
  if (exit.scansRunning) std::_Exit(exit.status);
  return exit.status;
}
