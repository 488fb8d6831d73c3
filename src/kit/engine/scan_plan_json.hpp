#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/clean_target.hpp"
#include "model/scan_summary.hpp"

namespace vorn {

// The machine-readable form of one scan result, the command-line tool's
// output: totals by family and by level, and one entry per target with its
// size, risk axes, preselection and notes. It describes targets only: no
// paths, no commands.
class ScanPlanJSON {
 public:
  struct Target {
    std::string id;
    std::string name;
    std::string family;
    std::int64_t sizeBytes = 0;
    std::string level;
    std::string reversibility;
    std::string regenCost;
    bool preselected = false;
    std::string notes;
    friend bool operator==(const Target&, const Target&) = default;
  };

  // Totals from summary; preselected exactly for the ids in selectedIDs. The
  // summary's own target list is not used.
  ScanPlanJSON(const std::vector<CleanTarget>& targets, const ScanSummary& summary,
               const std::set<std::string>& selectedIDs);
  // Totals over all targets and the default selection.
  explicit ScanPlanJSON(const std::vector<CleanTarget>& targets);

  std::int64_t totalBytes() const { return totalBytes_; }
  const std::map<std::string, std::int64_t>& byFamily() const { return byFamily_; }
  const std::map<std::string, std::int64_t>& byLevel() const { return byLevel_; }
  const std::vector<Target>& targets() const { return targets_; }

  // Whether each target of the document carries its paths.
  enum class Paths { omitted, included };

  // Pretty-printed UTF-8 JSON, every object's members in sorted key order,
  // sizes as exact integers. Never fails: bytes of names or notes that are
  // not valid UTF-8 (folder names can be anything) become U+FFFD. With
  // Paths::included, and only then, each target has one more member, "paths":
  // an array of {"path", "sizeBytes"} in the target's order (empty for a
  // command target; a size of -1 was not measured alone).
  std::string encoded(Paths paths = Paths::omitted) const;

  // Each target's paths, in the order of targets().
  const std::vector<std::vector<TargetPath>>& paths() const { return paths_; }

 private:
  std::int64_t totalBytes_ = 0;
  std::map<std::string, std::int64_t> byFamily_;
  std::map<std::string, std::int64_t> byLevel_;
  std::vector<Target> targets_;
  std::vector<std::vector<TargetPath>> paths_;
};

}  // namespace vorn
