#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::test {

// Runs the real tool found on PATH with args, its output discarded, and
// returns its exit status; nothing when the tool is not installed. Fixtures
// use it to let git, python3 and the like make their own layouts.
std::optional<int> runTool(std::string_view tool, const std::vector<std::string>& args);

// Whether the tool exists and runTool(tool, args) exits with 0.
bool toolSucceeds(std::string_view tool, const std::vector<std::string>& args);

// Whether this run is CI's (CI=true), where every program a test uses must be
// installed (scripts/install-deps installs them all).
bool underCi();

// The path of the program on PATH. When it is missing, nothing, and under CI
// the running test also fails, saying so (VORN_REQUIRE_PROGRAM skips the
// test as well).
std::optional<std::filesystem::path> requireProgram(std::string_view program);

// The reason a test skips for a missing program: "missing program: <name>".
std::string missingProgramReason(std::string_view program);

}  // namespace vorn::test

// Skips the running test when program is not on PATH, naming it; under CI the
// test fails instead. Works in the test body only, as GTEST_SKIP does.
// (The empty branch keeps an else after the macro from binding to its if.)
#define VORN_REQUIRE_PROGRAM(program)          \
  if (::vorn::test::requireProgram(program)) { \
  } else                                       \
    GTEST_SKIP() << ::vorn::test::missingProgramReason(program)
