// One removal through the executor's remover: `remove_driver ROOT PATH`
// removes PATH (below ROOT) as a clean run does, freed space measured, and
// prints the bytes freed. Exits 1 when anything was left or refused.
#include <cstdio>

#include "platform/tree_remover.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ROOT PATH\n", argv[0]);
    return 2;
  }
  const auto outcome = vorn::TreeRemover::remove(argv[1], argv[2]);
  std::printf("%lld bytes freed%s\n", static_cast<long long>(outcome.freedBytes),
              outcome.refused        ? ", refused"
              : outcome.fullyRemoved ? ""
                                     : ", not all removed");
  return outcome.fullyRemoved && !outcome.refused ? 0 : 1;
}
