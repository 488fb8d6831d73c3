// The picker over stand-in services whose scan runs two cleaners through the
// real Scanner: one that answers at once and one that waits until the file
// named by the first argument exists, so that a test sees rows appear while
// a cleaner is still running.
#include <chrono>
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
  explicit StandInServices(fs::path release) : release_(std::move(release)) {}

  std::vector<CleanTarget> scan(tui::Tab tab, const ScanProgressCallback& progress) const override {
    if (tab != tui::Tab::devCaches) return {};
    return Scanner({std::make_shared<StandInCleaner>("quick", "Quick target", 4096, fs::path()),
                    std::make_shared<StandInCleaner>("slow", "Slow target", 8192, release_)},
                   progress)
        .scan();
  }
  ExecutionReport clean(tui::Tab, const std::vector<CleanTarget>&, CleanControl&) const override { return {}; }
  Details details(tui::Tab, const CleanTarget& target) const override { return {{"Details of " + target.id()}, 1}; }
  std::vector<std::string> report(const ExecutionReport&, const std::vector<CleanTarget>&) const override {
    return {"Nothing was removed."};
  }
  std::optional<DiskSpace> freeSpace() const override { return std::nullopt; }
  bool openFolder(const fs::path&) const override { return false; }

 private:
  fs::path release_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const StandInServices services(argv[1]);
  const tui::PickerExit exit = tui::runPicker(services, {});
  if (exit.scansRunning) std::_Exit(exit.status);
  return exit.status;
}
