#pragma once

#include <chrono>

namespace vorn::test {

// The fixed present of the tests that reason about ages and last-use dates.
inline const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days{std::chrono::year{2025} / std::chrono::March / 1};

}  // namespace vorn::test
