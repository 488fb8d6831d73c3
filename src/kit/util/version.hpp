#pragma once

namespace vorn::VORNKit {
// The library's own version.
inline constexpr const char* version = VORN_VERSION;
}  // namespace vorn::VORNKit
