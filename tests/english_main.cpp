#include <gtest/gtest.h>
#include <stdlib.h>

// The main of the kit's, the picker's and the command-line tool's tests. They compare what
// the programs print, in the English of a process started without a language,
// with the texts of their own process, which therefore speaks English too,
// whatever the machine's locale (tests of the language choice set it
// themselves).
int main(int argc, char** argv) {
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANG", "C.UTF-8", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
