#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/clean_target.hpp"
#include "model/family.hpp"

namespace vorn {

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
};

using CleanerList = std::vector<std::shared_ptr<const Cleaner>>;

}  // namespace vorn
