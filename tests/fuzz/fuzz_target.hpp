#pragma once

// A fuzz target is a function over arbitrary bytes that must never crash, hang
// or trip a sanitizer. Each target is built two ways: as a libFuzzer binary
// (clang, `make fuzz`), and, under any compiler, into `fuzz_replay_tests`,
// which runs every file of tests/fuzz/corpus/<name>/ through it as an
// ordinary test, so every kept crash stays a regression case.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorn::fuzz {

using TargetFn = int (*)(const std::uint8_t* data, std::size_t size);

// Registers a target under its corpus name; returns true.
bool registerTarget(std::string_view name, TargetFn fn);

}  // namespace vorn::fuzz

#define VORN_FUZZ_CONCAT_(a, b) a##b
#define VORN_FUZZ_CONCAT(a, b) VORN_FUZZ_CONCAT_(a, b)

#if defined(VORN_FUZZ_ENTRY)
// libFuzzer build of one target: the entry point calls it directly.
#define VORN_FUZZ_TARGET(name)                                                          \
  static int VORN_FUZZ_CONCAT(fuzz_, name)(const std::uint8_t* data, std::size_t size); \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {   \
    return VORN_FUZZ_CONCAT(fuzz_, name)(data, size);                                   \
  }                                                                                     \
  static int VORN_FUZZ_CONCAT(fuzz_, name)(const std::uint8_t* data, std::size_t size)
#else
#define VORN_FUZZ_TARGET(name)                                                          \
  static int VORN_FUZZ_CONCAT(fuzz_, name)(const std::uint8_t* data, std::size_t size); \
  [[maybe_unused]] static const bool VORN_FUZZ_CONCAT(registered_, name) =              \
      ::vorn::fuzz::registerTarget(#name, VORN_FUZZ_CONCAT(fuzz_, name));               \
  static int VORN_FUZZ_CONCAT(fuzz_, name)(const std::uint8_t* data, std::size_t size)
#endif
