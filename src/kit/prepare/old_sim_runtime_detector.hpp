#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "prepare/sim_runtime.hpp"

namespace vorn {

// Offers the deletable simulator runtimes not used for olderThanMonths months
// of 30 days (all deletable ones when there is no `now`), each as the command
// that deletes it ("sim-runtime:<identifier>"), in the lister's order.
class OldSimRuntimeDetector final : public Cleaner {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using Lister = std::function<std::vector<SimRuntime>()>;

  OldSimRuntimeDetector(Lister lister, int olderThanMonths, std::optional<TimePoint> now);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::simulators; }
  // Calls the lister once. A runtime is kept when deletable and, with a
  // cut-off, last used strictly before it (an unknown last use is not old).
  std::vector<CleanTarget> scan() const override;

  // The shell command line deleting the runtime. An identifier holding
  // anything but ASCII letters, digits, ".", "-" and "_" is single-quoted, so
  // the shell passes it as one word whatever it holds.
  static std::string deleteCommand(std::string_view identifier);

  const Lister& lister() const { return lister_; }
  int olderThanMonths() const { return olderThanMonths_; }
  const std::optional<TimePoint>& now() const { return now_; }

 private:
  std::string id_ = "sim-runtimes";
  std::string name_ = "Runtimes de simulador viejos";
  Lister lister_;
  int olderThanMonths_;
  std::optional<TimePoint> now_;
};

}  // namespace vorn
