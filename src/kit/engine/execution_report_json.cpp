#include "engine/execution_report_json.hpp"

#include <nlohmann/json.hpp>

namespace vorn::ExecutionReportJSON {

std::string encoded(const ExecutionReport& report, DryRun dryRun) {
  nlohmann::json skipped = nlohmann::json::array();
  for (const auto& s : report.skipped) skipped.push_back({{"id", s.id}, {"reason", s.reason}});
  nlohmann::json errors = nlohmann::json::array();
  for (const auto& e : report.errors) errors.push_back({{"id", e.id}, {"message", e.message}});
  nlohmann::json doc = {
      {"deleted", report.deleted},           {"errors", std::move(errors)}, {"freedBytes", report.freedBytes},
      {"freedUnknown", report.freedUnknown}, {"partial", report.partial},   {"skipped", std::move(skipped)},
  };
  if (dryRun == DryRun::yes) doc["dryRun"] = true;
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorn::ExecutionReportJSON
