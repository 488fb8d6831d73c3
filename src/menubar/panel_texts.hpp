#pragma once

#include <QString>
#include <chrono>
#include <cstdint>

#include "app_model.hpp"
#include "model/clean_target.hpp"

namespace vorn::PanelTexts {

// The level's text ("panel.risk.safe", …), wrapped in "panel.risk.redownload"
// when bringing the data back means downloading it again.
QString riskText(const CleanTarget& target);

// "panel.result.freed" with the freed size, then "panel.result.partial" and
// "panel.result.skipped" with their counts when those lists are not empty,
// joined with nothing between them; for a run that was refused (another clean
// run held the lock), the refusal itself.
QString resultLine(const ExecutionReport& report);
// Under the result line: each skipped entry and each error of the report on
// a line of its own, "name: reason", names from targets (the id where none
// has it); empty when there are none.
QString resultDetails(const ExecutionReport& report, const std::vector<CleanTarget>& targets);

// The domain's name inside "panel.action.size" with the selected size, or
// inside "panel.action.nothing" when nothing is selected.
QString actionTitle(AppModel::Domain domain, bool anySelected, std::int64_t selectedBytes);

// "panel.domain.clean" or "panel.domain.prepare".
QString domainName(AppModel::Domain domain);

// Beside the spinner while a scan runs: parts finished of total, bytes found.
QString scanProgress(const ScanProgress& progress);
// How old the scan shown is: "just now" under a minute, then minutes, hours
// and days.
QString scanAge(std::chrono::seconds age);
// "Removing npm cache (2 of 5), 1.2 GB freed"; the plain "Cleaning…" before
// the first target begins.
QString cleanProgress(const CleanProgress& progress);

// text with the home folder written "~": each path in it that is the home
// folder or lies below it. For showing only: what is copied or opened is
// the real path.
QString withHomeAsTilde(const QString& text);

}  // namespace vorn::PanelTexts
