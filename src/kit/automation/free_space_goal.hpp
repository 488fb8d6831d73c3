#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// How much free space the user wants on the file system holding the home
// folder: a size ("20GiB", "500MB", "1T") or a share of its capacity ("15%").
// Units are powers of 1024 as VORN shows sizes: K, KB, KiB, M, MB, MiB, G, GB,
// GiB, T, TB, TiB, and B or no unit for bytes, in any letter case.
class FreeSpaceGoal {
 public:
  // Nothing for anything else: no number, an unknown unit, a share not
  // strictly between 0 and 100, a size of 0 or beyond 64 bits.
  static std::optional<FreeSpaceGoal> parse(std::string_view text);

  // The goal in bytes on a file system of totalBytes (a share is rounded up).
  std::int64_t bytes(std::int64_t totalBytes) const;
  // As the user wrote it, trimmed.
  const std::string& text() const { return text_; }
  bool isShare() const { return share_.has_value(); }

  friend bool operator==(const FreeSpaceGoal&, const FreeSpaceGoal&) = default;

 private:
  std::string text_;
  std::optional<double> share_;  // percent
  std::int64_t bytes_ = 0;
};

}  // namespace vorn
