#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vorn::test {

// The Qt Test classes of the binary, by name; each registers itself with
// VORN_QT_TEST so that the runner can run one class or all of them.
using QtTestFactory = std::function<std::unique_ptr<QObject>()>;
std::map<std::string, QtTestFactory>& qtTestClasses();

template <class T>
struct QtTestRegistration {
  explicit QtTestRegistration(const char* name) {
    qtTestClasses().emplace(name, [] { return std::make_unique<T>(); });
  }
};

}  // namespace vorn::test

#define VORN_QT_TEST(Class) static const ::vorn::test::QtTestRegistration<Class> registered##Class(#Class)
