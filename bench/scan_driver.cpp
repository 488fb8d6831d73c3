// A full clean-domain scan of the running user's environment (HOME, TMPDIR,
// the configuration file), the work of `vorn scan`: the registry's cleaners of
// the enabled families through the scanner, de-duplication included. Prints
// the bytes found first, then the number of targets. Stands in for the
// command-line tool where that is not built.
#include <cstdio>

#include "engine/scanner.hpp"
#include "model/environment.hpp"
#include "registry/cleaner_registry.hpp"

int main() {
  const auto env = vorn::Environment::live();
  vorn::CleanerList kept;
  for (auto& c : vorn::CleanerRegistry::makeCleaners(env)) {
    if (!env.enabledFamilies || env.enabledFamilies->contains(c->family())) kept.push_back(std::move(c));
  }
  long long bytes = 0;
  const auto targets = vorn::Scanner(std::move(kept)).scan();
  for (const auto& t : targets) bytes += t.sizeBytes();
  std::printf("%lld bytes in %zu targets\n", bytes, targets.size());
}
