// One key and the redraw that follows, with 5,000 rows: the list of a
// per-project target's thousands of folders as targets, and the details page
// of one target with 5,000 paths. The layout is what a key costs the
// processor; ncurses then sends only the changed cells.
#include <benchmark/benchmark.h>

#include "tui/screen_layout.hpp"
#include "tui/screen_model.hpp"

namespace {

using namespace vorn;
using namespace vorn::tui;

constexpr int kRows = 5000;

std::vector<CleanTarget> manyTargets() {
  std::vector<CleanTarget> targets;
  for (int i = 0; i < kRows; ++i) {
    const std::string id = "per-project-node_modules/app" + std::to_string(i);
    targets.emplace_back(id, "node_modules of app" + std::to_string(i), static_cast<Family>(i % 19),
                         CleanKind::path({"/home/me/work/app" + std::to_string(i) + "/node_modules"}), 1'000'000 + i,
                         Reversibility::regenerable, RegenCost::redownload, Level::moderate, "");
  }
  return targets;
}

void BM_KeyAndRedrawList(benchmark::State& state) {
  ScreenModel model;
  model.setTargets(Tab::devCaches, manyTargets());
  model.setBodyHeight(bodyHeight(24));
  for (auto _ : state) {
    model.press(Key::of(Key::Code::down));
    benchmark::DoNotOptimize(layout(model, 80, 24));
  }
}
BENCHMARK(BM_KeyAndRedrawList)->Unit(benchmark::kMicrosecond);

// A filter typed on 5,000 rows: each letter regroups them.
void BM_FilterLetterList(benchmark::State& state) {
  ScreenModel model;
  model.setTargets(Tab::devCaches, manyTargets());
  model.setBodyHeight(bodyHeight(24));
  model.press(Key::of('/'));
  for (auto _ : state) {
    model.press(Key::of('a'));
    benchmark::DoNotOptimize(layout(model, 80, 24));
    model.press(Key::of(Key::Code::backspace));
  }
}
BENCHMARK(BM_FilterLetterList)->Unit(benchmark::kMicrosecond);

void BM_KeyAndRedrawDetails(benchmark::State& state) {
  ScreenModel model;
  model.setTargets(Tab::devCaches, manyTargets());
  model.setBodyHeight(bodyHeight(24));
  std::vector<std::string> lines{"node_modules in projects (folders: 5000)"};
  std::vector<std::string> paths;
  for (int i = 0; i < kRows; ++i) {
    paths.push_back("/home/me/work/app" + std::to_string(i) + "/node_modules");
    lines.push_back("  976.56 KB  app" + std::to_string(i) + "/node_modules  (project app" + std::to_string(i) + ")");
  }
  model.showDetails(lines, paths, 1);
  for (auto _ : state) {
    model.press(Key::of(Key::Code::down));
    benchmark::DoNotOptimize(layout(model, 80, 24));
  }
}
BENCHMARK(BM_KeyAndRedrawDetails)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
