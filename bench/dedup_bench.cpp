// Scanner::dedup on 100,000 paths shaped like a large scan: a thousand cache
// targets of one folder each; per-project targets that each list a folder in
// thousands of projects; two thousand targets one of whose two paths lies
// inside a cache folder (so each is cut down and measured again); and five
// hundred that name a cache folder exactly, under a larger id. The paths lie
// below a folder that does not exist, so measuring again costs one failed
// stat and the time is the de-duplication's own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/scanner.hpp"

namespace {

using vorn::CleanKind;
using vorn::CleanTarget;

CleanTarget pathTarget(std::string id, std::vector<std::filesystem::path> paths) {
  return CleanTarget(id, id, vorn::Family::devMisc, CleanKind::path(std::move(paths)), 4096,
                     vorn::Reversibility::regenerable, vorn::RegenCost::rebuild, vorn::Level::safe, "");
}

std::vector<CleanTarget> scanShapedTargets(std::size_t& paths) {
  const std::string home = "/nonexistent-vorn-bench/home";
  std::vector<CleanTarget> targets;
  constexpr int kCaches = 1000;
  for (int i = 0; i < kCaches; ++i) {
    targets.push_back(pathTarget(fmt::format("cache-{:04}", i), {fmt::format("{}/.cache/tool{}/data", home, i)}));
  }
  constexpr int kArtefactKinds = 35;
  constexpr int kProjects = 2700;
  for (int k = 0; k < kArtefactKinds; ++k) {
    std::vector<std::filesystem::path> list;
    list.reserve(kProjects);
    for (int p = 0; p < kProjects; ++p)
      list.emplace_back(fmt::format("{}/workspace/group{}/proj{}/artefact{}", home, p % 40, p, k));
    targets.push_back(pathTarget(fmt::format("per-project-{}", k), std::move(list)));
  }
  for (int i = 0; i < 2000; ++i) {
    targets.push_back(pathTarget(
        fmt::format("inner-{:04}", i),
        {fmt::format("{}/.cache/tool{}/data/sub{}", home, i % kCaches, i), fmt::format("{}/other/{}/x", home, i)}));
  }
  for (int i = 0; i < 500; ++i) {
    targets.push_back(pathTarget(fmt::format("twin-{:04}", i), {fmt::format("{}/.cache/tool{}/data", home, i)}));
  }
  paths = 0;
  for (const auto& t : targets) paths += t.kind().paths().size();
  return targets;
}

void BM_Dedup(benchmark::State& state) {
  std::size_t paths = 0;
  const auto targets = scanShapedTargets(paths);
  std::size_t kept = 0;
  for (auto _ : state) {
    const auto result = vorn::Scanner::dedup(targets);
    kept = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["paths"] = static_cast<double>(paths);
  state.counters["targets_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_Dedup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
