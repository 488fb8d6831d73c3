#pragma once

#include <filesystem>
#include <string>

#include "journal/removal_journal.hpp"

namespace vorn::test {

// Leaves item as a clean run killed in the middle of removing it leaves it:
// recorded in the journal, then renamed in its folder to a tombstone name,
// under root (the allowed root the run walked down from). Returns the
// tombstone; an empty path when a step failed.
std::filesystem::path setAsideAsInterrupted(const RemovalJournal& journal, const std::filesystem::path& root,
                                            const std::filesystem::path& item, const std::string& targetId,
                                            const std::string& targetName);

}  // namespace vorn::test
