#pragma once

#include <memory>
#include <string>
#include <vector>

#include "history/history_store.hpp"
#include "model/clean_target.hpp"

namespace vorn {

// The history as every door writes it: the scans and clean runs of one
// source. A history that cannot be written never stops a scan or a run: each
// call hands back what the door should say of it instead (a record left out,
// with the store's file and why), and the door says it its own way.
class RunHistory {
 public:
  // Whether a door hands on, after a record that went in, what the store has
  // to tell (a damaged database set aside; HistoryStore::takeNotices()).
  enum class Notices { told, left };

  // store must be set.
  RunHistory(std::shared_ptr<const HistoryStore> store, RunSource source, Notices notices);

  RunSource source() const { return source_; }
  const HistoryStore& store() const { return *store_; }

  // Records the size of every target the scan found, as of now.
  std::vector<std::string> recordScan(const std::vector<CleanTarget>& targets) const;
  // Records one clean run.
  std::vector<std::string> recordRun(const RunRecord& run) const;

 private:
  // Where the store puts its notices: nowhere when they are left.
  std::vector<std::string>* noticesInto(std::vector<std::string>& notices) const;
  std::vector<std::string> afterRecord(const std::optional<std::string>& problem, const char* key,
                                       std::vector<std::string> notices) const;

  std::shared_ptr<const HistoryStore> store_;
  RunSource source_;
  Notices notices_;
};

}  // namespace vorn
