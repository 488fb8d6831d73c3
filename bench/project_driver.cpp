// One per-project artefact scan, as the registry sets it up (the 35 standard
// artefact kinds, the default age rule): `project_driver ROOT...`. Prints the
// bytes found first, then how many folders and targets, so that it can be
// timed beside `find ROOT -name ... -prune | xargs du -s`. `project_driver
// --names` prints the artefact folder names, one a line, for that find.
// `project_driver --home HOME ROOT...` also lets the search for a release
// archive follow a build folder's links into HOME, as a scan of that home does.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "cleaners/per_project_cleaner.hpp"
#include "model/config.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--home HOME] ROOT...\n", argv[0]);
    return 2;
  }
  if (std::string_view(argv[1]) == "--names") {
    for (const auto& spec : vorn::PerProjectCleaner::standardSpecs()) std::printf("%s\n", spec.dirName.c_str());
    return 0;
  }
  int first = 1;
  std::filesystem::path home;
  if (std::string_view(argv[1]) == "--home" && argc > 3) {
    home = argv[2];
    first = 3;
  }
  std::vector<std::filesystem::path> roots(argv + first, argv + argc);
  const auto cleaner =
      vorn::PerProjectCleaner(std::move(roots), vorn::PerProjectCleaner::standardSpecs(),
                              vorn::Config::defaults().keepRecentDays, std::chrono::system_clock::now())
          .withHome(home);
  long long bytes = 0;
  std::size_t folders = 0;
  const auto targets = cleaner.scan();
  for (const auto& t : targets) {
    bytes += t.sizeBytes();
    folders += t.kind().paths().size();
  }
  std::printf("%lld bytes in %zu folders, %zu targets\n", bytes, folders, targets.size());
}
