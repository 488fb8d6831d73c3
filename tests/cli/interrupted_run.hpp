#pragma once

#include <filesystem>
#include <string>

#include "cli/fixture_home.hpp"

namespace vorn::test {

// The three targets that fillForSlowRemoval fills, in the order a clean run
// removes them: largest first.
inline const std::string kSlowRemovalIds = "cargo-registry,npm-cache,konan";
// Files each target holds once filled.
constexpr int kSlowRemovalFiles = 20 * 150;

// Fills the fixture's Cargo registry, npm cache and Kotlin/Native folder with
// many small files each, so that a removal lasts long enough to be caught in
// the middle.
void fillForSlowRemoval(const FixtureHome& fixture);

// The removal journal of the fixture's user.
std::filesystem::path removalJournalOf(const FixtureHome& fixture);

// Whether folder is gone, or still holds every one of the kSlowRemovalFiles
// files it was filled with: never half-removed where a person looks.
bool wholeOrGone(const std::filesystem::path& folder);

// The run after one cut short: the scan shows what the journal still holds as
// a target of its own, and a clean of it and of the filled targets still
// there leaves nothing (no journal, no tombstone, no target).
void expectTheNextRunFinishes(const FixtureHome& fixture);

}  // namespace vorn::test
