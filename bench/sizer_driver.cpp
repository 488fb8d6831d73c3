// Times DirectorySizer::measure on one tree: `sizer_driver DIR [ROUNDS] [CALLERS]`
// measures DIR ROUNDS times (5), each round with CALLERS concurrent callers (1),
// and prints each round's answer and seconds, then the best round. Compare with
// `du -s --block-size=1 DIR` (its total includes the folder's own blocks); run
// under `taskset -c N` for one core. Built from a release tree, e.g.:
//   c++ -O2 -std=c++20 -Isrc/kit bench/sizer_driver.cpp build/release/src/kit/libvornkit.a -pthread
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/directory_sizer.hpp"
#include "platform/walker_pool.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [ROUNDS] [CALLERS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const int callers = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  const auto& pool = vorn::WalkerPool::shared();  // started before the clock runs
  std::printf("walkers %u (up to %u while walkers wait on the disk), private descriptor tables %s\n", pool.walkers(),
              pool.maxWalkers(), pool.privateDescriptorTables() ? "yes" : "no");
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    std::vector<vorn::DirectorySizer::Measurement> answers(static_cast<std::size_t>(callers));
    const auto start = std::chrono::steady_clock::now();
    {
      std::vector<std::jthread> threads;
      for (auto& a : answers) threads.emplace_back([&a, dir = argv[1]] { a = vorn::DirectorySizer::measure(dir); });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    std::printf("%lld bytes%s %.4f s\n", static_cast<long long>(answers[0].bytes),
                answers[0].hadErrors ? " (partial)" : "", seconds);
  }
  std::printf("at most %u walkers ran at once\n", pool.peakWalkers());
  std::printf("best %.4f s\n", best);
}
