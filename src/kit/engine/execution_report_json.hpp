#pragma once

#include <string>

#include "engine/executor.hpp"
#include "model/clean_target.hpp"

namespace vorn::ExecutionReportJSON {

// The report of a clean run as the command-line tool prints it: one object
// with the members "deleted", "errors" (objects with "id" and "message"),
// "freedBytes", "freedUnknown", "partial" and "skipped" (objects with "id"
// and "reason"), pretty-printed with sorted keys, lists in report order; a
// dry run's document also has "dryRun": true, since nothing in its lists was
// removed. Never fails: bytes that are not valid UTF-8 become U+FFFD.
std::string encoded(const ExecutionReport& report, DryRun dryRun = DryRun::no);

}  // namespace vorn::ExecutionReportJSON
