// One removal as a clean run does it: `remove_driver ROOT PATH STATE` removes
// PATH (below ROOT) through the executor, with its journal in the folder
// STATE: the item is recorded, renamed aside in its own folder and removed
// there, freed space measured. Prints the bytes freed; exits 1 when anything
// was left or refused.
#include <cstdio>
#include <memory>

#include "engine/executor.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ROOT PATH STATE\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const vorn::Executor executor(
      vorn::SafetyGuard(root, {root}, {}, {}), vorn::DryRun::no, vorn::Force::no,
      std::make_shared<vorn::StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
      [](const std::string&) { return 0; }, vorn::RemovalJournal(std::filesystem::path(argv[3]) / "removals.json"));
  const vorn::CleanTarget target("bench", "bench", vorn::Family::devMisc, vorn::CleanKind::path({argv[2]}), 0,
                                 vorn::Reversibility::regenerable, vorn::RegenCost::rebuild, vorn::Level::safe, "");
  const vorn::ExecutionReport report = executor.execute({target});
  const bool whole = report.deleted.size() == 1 && report.skipped.empty();
  std::printf("%lld bytes freed%s\n", static_cast<long long>(report.freedBytes), whole ? "" : ", not all removed");
  return whole ? 0 : 1;
}
