#include "interactive_command.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "command_support.hpp"
#include "domain.hpp"
#include "history_command.hpp"
#include "model/config.hpp"
#include "platform/file_manager.hpp"
#include "run_options.hpp"
#include "tui/picker.hpp"
#include "util/l10n.hpp"
#include "util/text.hpp"

namespace vorn::cli {
namespace {

// The picker's services: the same domains, clean path, history and texts as
// the scan, show and clean commands.
class CliPickerServices final : public tui::PickerServices {
 public:
  CliPickerServices(Domain clean, Domain prepare, DryRun dryRun)
      : clean_(std::move(clean)), prepare_(std::move(prepare)), dryRun_(dryRun) {}

  std::vector<CleanTarget> scan(tui::Tab tab, const ScanProgressCallback& progress) const override {
    std::vector<CleanTarget> targets = domain(tab).scan(progress);
    domain(tab).recordScan(targets);
    return targets;
  }

  ExecutionReport clean(tui::Tab tab, const std::vector<CleanTarget>& targets, CleanControl& control) const override {
    return domain(tab).cleanLocked(targets, dryRun_, Force::no, control);
  }

  tui::TargetFacts details(tui::Tab tab, const CleanTarget& target) const override {
    // What would stop the removal now is what a dry run of it says, as `vorn show` tells it.
    tui::TargetFacts facts{{}, growthFromHistory(target)};
    for (const auto& s : domain(tab).clean({target}, DryRun::yes, Force::no).skipped)
      facts.stoppedBy.push_back(s.reason);
    return facts;
  }

  std::optional<DiskSpace> freeSpace() const override { return DiskSpace::current(Environment::currentHome()); }

  bool openFolder(const std::filesystem::path& path) const override { return showInFileManager(path); }

 private:
  const Domain& domain(tui::Tab tab) const { return tab == tui::Tab::devCaches ? clean_ : prepare_; }

  Domain clean_;
  Domain prepare_;
  DryRun dryRun_;
};

// Standard error goes to a temporary file while the screen is up, so that a
// tool's chatter or a notice never writes over it; what was written comes out
// on the real standard error afterwards.
class HeldErrors {
 public:
  HeldErrors() : saved_(::dup(STDERR_FILENO)), file_(std::tmpfile()) {
    if (saved_ < 0 || file_ == nullptr) return;
    std::fflush(stderr);
    held_ = ::dup2(::fileno(file_), STDERR_FILENO) >= 0;
  }
  ~HeldErrors() { release(); }
  HeldErrors(const HeldErrors&) = delete;
  HeldErrors& operator=(const HeldErrors&) = delete;

  void release() {
    if (held_) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      held_ = false;
      std::rewind(file_);
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) std::fwrite(buffer, 1, n, stderr);
      std::fflush(stderr);
    }
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (saved_ >= 0) ::close(saved_);
    saved_ = -1;
  }

 private:
  int saved_;
  std::FILE* file_;
  bool held_ = false;
};

}  // namespace

int interactiveCommand(const Options& options, const Terminal& terminal) {
  const auto setting = environmentFor(options, RootsAs::arguments);
  if (!setting) return kRefused;
  const Environment& env = *setting;
  const auto only = parseOnly(options);
  if (!only.error.empty()) {
    printError(only.error);
    return kRefused;
  }
  if (!terminal.inputIsTerminal || !terminal.outputIsTerminal) {
    printError(
        "the interactive picker needs a terminal on standard input and output; 'vorn scan' and 'vorn clean' work "
        "without one");
    return kRefused;
  }
  const DryRun dryRun = options.dryRun ? DryRun::yes : DryRun::no;
  const CliPickerServices services(Domain(DomainKind::clean, env, only.families, options.platform),
                                   Domain(DomainKind::prepare, env, only.families, options.platform), dryRun);
  tui::PickerOptions picker;
  picker.initial = options.domain == "prepare" ? tui::Tab::appsData : tui::Tab::devCaches;
  picker.dryRun = options.dryRun;
  picker.colour = terminal.colourAllowed;
  // Refused as `vorn clean` refuses them: the defaults in force lack the
  // user's exclusions, and a home of "/" has no safe bounds.
  if (!Environment::isUsableHome(Environment::currentHome())) {
    picker.removalRefusal = L10n::t("tui.refusal.home", escapeForTerminal(Environment::currentHome().string()));
  } else if (!env.configProblem.empty()) {
    picker.removalRefusal = L10n::t("tui.refusal.config", escapeForTerminal(Config::filePath(env.home).string()),
                                    escapeForTerminal(env.configProblem));
  }
  HeldErrors held;
  const tui::PickerExit exit = tui::runPicker(services, picker);
  held.release();
  if (!exit.error.empty()) printError(exit.error);
  if (exit.scansRunning) {
    // A scan cannot be cut short and holds nothing worth waiting for.
    std::fflush(nullptr);
    std::_Exit(exit.status);
  }
  return exit.status;
}

}  // namespace vorn::cli
