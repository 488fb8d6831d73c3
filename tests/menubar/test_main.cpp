#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "image_table.hpp"

// The widgets run on the offscreen platform with a private runtime folder, so
// the tests need no display and leave nothing behind in the user's session.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char runtimeTemplate[] = "/tmp/vorn-menubar-tests-XXXXXX";
  const char* runtime = ::mkdtemp(runtimeTemplate);  // mode 0700, as the runtime folder must be
  if (runtime) ::setenv("XDG_RUNTIME_DIR", runtime, 1);
  int status = 0;
  {
    QApplication app(argc, argv);
    vorn::ImageTable::configureThemeLookup();
    status = RUN_ALL_TESTS();
  }
  if (runtime) {
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  }
  return status;
}
