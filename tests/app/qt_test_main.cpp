#include <QCoreApplication>
#include <QTest>
#include <vector>

#include "app/qt_test_registry.hpp"

namespace vorn::test {

std::map<std::string, QtTestFactory>& qtTestClasses() {
  static std::map<std::string, QtTestFactory> classes;
  return classes;
}

}  // namespace vorn::test

// Runs the class named by the first argument (the rest are Qt Test's own
// options), or every class when the first argument names none.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const auto& classes = vorn::test::qtTestClasses();
  std::vector<char*> args(argv, argv + argc);
  if (argc > 1) {
    if (const auto it = classes.find(argv[1]); it != classes.end()) {
      args.erase(args.begin() + 1);
      const auto test = it->second();
      return QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
  }
  int failed = 0;
  for (const auto& [name, make] : classes) {
    const auto test = make();
    failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
  }
  return failed == 0 ? 0 : 1;
}
