#include "registry/xdg_dirs.hpp"

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"

namespace vorn {
namespace {

TEST(XdgDirs, FromEnvironmentTakesTheValuesAsWritten) {
  test::ScopedEnv cache("XDG_CACHE_HOME", "/home/dev/.cache/");
  test::ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
  test::ScopedEnv data("XDG_DATA_HOME", "");
  test::ScopedEnv state("XDG_STATE_HOME", std::nullopt);
  const auto xdg = XdgDirs::fromEnvironment();
  EXPECT_EQ(xdg.cacheHome, "/home/dev/.cache/");
  EXPECT_EQ(xdg.configHome, "relative/config");
  EXPECT_EQ(xdg.dataHome, std::nullopt) << "empty counts as unset";
  EXPECT_EQ(xdg.stateHome, std::nullopt);
}

TEST(XdgDirs, FromEnvironmentIsReadOnEveryCall) {
  test::ScopedEnv state("XDG_STATE_HOME", "/s1");
  EXPECT_EQ(XdgDirs::fromEnvironment().stateHome, "/s1");
  test::ScopedEnv again("XDG_STATE_HOME", "/s2");
  EXPECT_EQ(XdgDirs::fromEnvironment().stateHome, "/s2");
}

}  // namespace
}  // namespace vorn
