#include "service/run_history.hpp"

#include <chrono>
#include <utility>

#include "util/l10n.hpp"

namespace vorn {

RunHistory::RunHistory(std::shared_ptr<const HistoryStore> store, RunSource source, Notices notices)
    : store_(std::move(store)), source_(source), notices_(notices) {}

std::vector<std::string> RunHistory::recordScan(const std::vector<CleanTarget>& targets) const {
  std::vector<std::string> notices;
  const auto problem = store_->recordScan(targets, std::chrono::system_clock::now(), noticesInto(notices));
  return afterRecord(problem, "history.notRecorded.scan", std::move(notices));
}

std::vector<std::string> RunHistory::recordRun(const RunRecord& run) const {
  std::vector<std::string> notices;
  const auto problem = store_->recordRun(run, noticesInto(notices));
  return afterRecord(problem, "history.notRecorded.run", std::move(notices));
}

std::vector<std::string>* RunHistory::noticesInto(std::vector<std::string>& notices) const {
  return notices_ == Notices::told ? &notices : nullptr;
}

std::vector<std::string> RunHistory::afterRecord(const std::optional<std::string>& problem, const char* key,
                                                 std::vector<std::string> notices) const {
  // Notices wait for a history that answers: the store takes them only
  // after a record that went in.
  if (problem) return {L10n::t(key, store_->file().string(), *problem)};
  return notices;
}

}  // namespace vorn
