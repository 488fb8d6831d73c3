#include "service/run_history.hpp"

#include <chrono>
#include <utility>

#include "util/l10n.hpp"

namespace vorn {

RunHistory::RunHistory(std::shared_ptr<const HistoryStore> store, RunSource source, Notices notices)
    : store_(std::move(store)), source_(source), notices_(notices) {}

std::vector<std::string> RunHistory::recordScan(const std::vector<CleanTarget>& targets) const {
  return afterRecord(store_->recordScan(targets, std::chrono::system_clock::now()), "history.notRecorded.scan");
}

std::vector<std::string> RunHistory::recordRun(const RunRecord& run) const {
  return afterRecord(store_->recordRun(run), "history.notRecorded.run");
}

std::vector<std::string> RunHistory::afterRecord(const std::optional<std::string>& problem, const char* key) const {
  // Notices wait for a history that answers: asking a locked one again
  // would only add to the wait.
  if (problem) return {L10n::t(key, store_->file().string(), *problem)};
  if (notices_ == Notices::left) return {};
  return store_->takeNotices();
}

}  // namespace vorn
