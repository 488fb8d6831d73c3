// Finishing a long removal journal as a clean run does it first:
// `journal_driver make STATE N` writes STATE/removals.json with N entries
// whose tombstones are gone (what a run killed after removing them, or many
// interrupted runs, leave), and `journal_driver finish STATE` finishes the
// journal (Executor::finishInterrupted) and prints how many entries it read.
// Exits 1 when anything is left in the journal.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include "engine/executor.hpp"

namespace {

namespace fs = std::filesystem;

int make(const fs::path& state, long count) {
  std::vector<vorn::JournalEntry> entries;
  const fs::path folder = state / "gone";
  for (long i = 0; i < count; ++i) {
    entries.push_back({folder / ("item" + std::to_string(i)), folder / vorn::RemovalJournal::tombstoneName(), 2049,
                       static_cast<ino_t>(1000 + i), "bench", "Bench cache", 1'800'000'000});
  }
  fs::create_directories(state);
  std::ofstream(state / "removals.json", std::ios::binary | std::ios::trunc) << vorn::RemovalJournal::encoded(entries);
  return 0;
}

int finish(const fs::path& state) {
  const vorn::RemovalJournal journal(state / "removals.json");
  const std::size_t before = journal.entries().size();
  const vorn::Executor executor(
      vorn::SafetyGuard(state, {state}, {}, {}), vorn::DryRun::no, vorn::Force::no,
      std::make_shared<vorn::StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
      [](const std::string&) { return 0; }, journal);
  (void)executor.finishInterrupted();
  const std::size_t after = journal.entries().size();
  std::printf("%zu entries finished, %zu left\n", before - after, after);
  return after == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view verb = argc > 1 ? argv[1] : "";
  if (verb == "make" && argc == 4) return make(argv[2], std::atol(argv[3]));
  if (verb == "finish" && argc == 3) return finish(argv[2]);
  std::fprintf(stderr, "usage: %s make STATE N | finish STATE\n", argv[0]);
  return 2;
}
