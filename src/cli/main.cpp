#include <cstdio>

#include "util/version.hpp"

int main() {
  std::printf("vorn %s\n", vorn::VORNKit::version);
  std::printf("The scan commands are not built yet; this build prints its version only.\n");
  return 0;
}
