#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/clean_target.hpp"
#include "model/family.hpp"

namespace vorn {

// What a scan left out only because it changed within the keep-recent days.
struct HeldBack {
  std::size_t recentFolders = 0;  // folders that a period of 0 days would have offered
};

// The unit of knowledge about one kind of reclaimable data: asked to scan, it
// reports what is there now. Implementations are immutable; scan() is
// thread-safe, may run concurrently with other cleaners, and never fails (a
// cleaner that cannot look reports nothing).
class Cleaner {
 public:
  virtual ~Cleaner() = default;
  virtual const std::string& id() const = 0;
  virtual const std::string& name() const = 0;
  virtual Family family() const = 0;
  virtual std::vector<CleanTarget> scan() const = 0;
  // scan(), also adding to heldBack what it left out only for being recent.
  // The default holds nothing back.
  virtual std::vector<CleanTarget> scanCountingHeldBack(HeldBack& heldBack) const {
    static_cast<void>(heldBack);
    return scan();
  }
};

using CleanerList = std::vector<std::shared_ptr<const Cleaner>>;

}  // namespace vorn
