#include "engine/scan_plan_json.hpp"

#include <nlohmann/json.hpp>

#include "engine/plan_selection.hpp"

namespace vorn {

ScanPlanJSON::ScanPlanJSON(const std::vector<CleanTarget>& targets, const ScanSummary& summary,
                           const std::set<std::string>& selectedIDs)
    : totalBytes_(summary.totalBytes) {
  for (const auto& [family, bytes] : summary.byFamily) byFamily_[std::string(rawValue(family))] = bytes;
  for (const auto& [level, bytes] : summary.byLevel) byLevel_[std::string(rawValue(level))] = bytes;
  targets_.reserve(targets.size());
  paths_.reserve(targets.size());
  for (const auto& t : targets) {
    paths_.push_back(t.pathSizes());
    targets_.push_back(Target{t.id(), t.name(), std::string(rawValue(t.family())), t.sizeBytes(),
                              std::string(rawValue(t.level())), std::string(rawValue(t.reversibility())),
                              std::string(rawValue(t.regenCost())), selectedIDs.contains(t.id()), t.notes()});
  }
}

ScanPlanJSON::ScanPlanJSON(const std::vector<CleanTarget>& targets)
    : ScanPlanJSON(targets, Reporter::summarize(targets), PlanSelection(targets).selectedIDs()) {}

std::string ScanPlanJSON::encoded(Paths paths) const {
  // nlohmann::json keeps object members in a std::map: sorted by key.
  nlohmann::json doc = nlohmann::json::object();
  doc["totalBytes"] = totalBytes_;
  doc["byFamily"] = nlohmann::json::object();
  for (const auto& [key, bytes] : byFamily_) doc["byFamily"][key] = bytes;
  doc["byLevel"] = nlohmann::json::object();
  for (const auto& [key, bytes] : byLevel_) doc["byLevel"][key] = bytes;
  doc["targets"] = nlohmann::json::array();
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    const Target& t = targets_[i];
    doc["targets"].push_back({{"id", t.id},
                              {"name", t.name},
                              {"family", t.family},
                              {"sizeBytes", t.sizeBytes},
                              {"level", t.level},
                              {"reversibility", t.reversibility},
                              {"regenCost", t.regenCost},
                              {"preselected", t.preselected},
                              {"notes", t.notes}});
    if (paths == Paths::included) {
      auto list = nlohmann::json::array();
      for (const auto& p : paths_[i]) list.push_back({{"path", p.path.string()}, {"sizeBytes", p.sizeBytes}});
      doc["targets"].back()["paths"] = std::move(list);
    }
  }
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorn
