#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::fuzz {

// Draws small choices from a fuzzer's bytes, one byte each; once the bytes
// run out every choice is the first one, so any input ends.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // A number in [0, n).
  std::size_t pick(std::size_t n) { return at_ < size_ ? data_[at_++] % n : 0; }
  bool chance(std::size_t oneIn) { return pick(oneIn) == 0; }
  template <class T>
  const T& from(const std::vector<T>& v) {
    return v[pick(v.size())];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace vorn::fuzz
