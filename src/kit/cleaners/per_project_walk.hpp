#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cleaners/per_project_rules.hpp"
#include "platform/directory_sizer.hpp"
#include "platform/git_index.hpp"

namespace vorn::per_project {

// The git work tree folders of the walk lie in. It is opened when a candidate
// in it first asks: most folders hold no candidate, so most repositories of a
// walk are never read.
class WorkTree {
 public:
  // The work tree whose top is top, the folder topRel below a root (it holds
  // a `.git`); or, with upward, the work tree that the root top lies in.
  WorkTree(std::filesystem::path top, std::string topRel, bool upward)
      : top_(std::move(top)), topRel_(std::move(topRel)), upward_(upward) {}

  // Whether the index tracks anything in the folder rel below the root.
  bool tracksAnythingIn(const std::string& rel) const;

  // The same, unless another thread is reading the index at this moment:
  // nothing then, rather than waiting for it (the first read of a process
  // sets libgit2 up, which takes milliseconds).
  std::optional<bool> tracksAnythingInUnlessBusy(const std::string& rel) const;

 private:
  void open() const;

  std::filesystem::path top_;
  std::string topRel_;
  bool upward_;
  mutable std::once_flag opened_;
  mutable std::atomic<bool> claimed_{false};  // some thread reads the index, or has read it
  mutable std::atomic<bool> ready_{false};    // it has been read
  mutable std::shared_ptr<const GitIndex> index_;
  mutable std::string prefix_;  // the root's path in the work tree, with a final "/"; empty at the top
};

inline constexpr std::size_t kNotMeasured = SIZE_MAX;

// An artefact folder the walk found.
struct Candidate {
  std::size_t spec;
  std::size_t root;
  std::string rel;
  std::optional<Identity> identity;  // absent when the folder could not be stat-ed
  std::size_t measurement;  // its ticket with the Sizing; kNotMeasured for one that is recent or touches an exclusion
  // The work tree whose index is still to be asked whether it tracks
  // anything in the folder (it was being read when the folder was found).
  std::shared_ptr<const WorkTree> untestedIn;
  std::vector<std::string> markers;  // the siblings that made it an artefact
  // Why the folder is kept although it is an artefact (a build folder that
  // holds a release archive); empty for one offered.
  std::string keptBecause = {};
  bool recent = false;  // changed within the keep-recent days: held back, never measured
};

// Measures the folders the walk finds while the walk goes on: each is handed
// to the sizer's walkers (add) as soon as it passes its tests, and the walk
// never waits for a measurement. A folder is known by its ticket, so the
// order in which measurements finish changes nothing. A folder handed over
// again (the same device and inode, reached through another root) is
// measured once.
class Sizing {
 public:
  // maxThreads folders at once; 0: as many as keep the walkers busy.
  explicit Sizing(unsigned maxThreads) : batch_(maxThreads) {}

  // Queues the folder at path for measuring; returns its ticket.
  std::size_t add(const std::filesystem::path& path, const std::optional<Identity>& identity);

  // Waits until every folder handed over is measured; the measurements by ticket.
  std::vector<DirectorySizer::Measurement> results() { return batch_.results(); }

 private:
  DirectorySizer::Batch batch_;
  std::mutex lock_;
  std::map<Identity, std::size_t> tickets_;
};

// Where and how the walk searches.
struct SearchScope {
  const std::vector<std::filesystem::path>& roots;          // as configured
  const std::vector<std::filesystem::path>& resolvedRoots;  // the same, links resolved
  const std::vector<std::filesystem::path>& searchWithin;   // where a build folder's links may be followed
  const std::unordered_set<std::string>& exclusions;        // normal forms
  std::int64_t keepRecentDays;
  std::chrono::system_clock::time_point now;
  unsigned maxThreads;  // walkers searching at once; 0: one per processor, at most eight
};

// Walks every root for the artefact folders of specs, handing each that
// passes its tests to sizing; returns them in no particular order. Roots
// naming the same folder are walked once.
std::vector<Candidate> findArtefacts(const std::vector<Spec>& specs, const SearchScope& scope, Sizing& sizing);

// Sorts the candidates into their fixed order and keeps each folder once:
// duplicates (by identity or resolved path) and folders inside another kept
// one are dropped, and so are folders that touch an exclusion.
std::vector<Candidate> settle(std::vector<Candidate> all, const std::vector<std::filesystem::path>& resolvedRoots,
                              const std::unordered_set<std::string>& exclusions);

// The path of rel (never empty) below root, as root / rel gives it, without
// splitting the whole path into components.
std::string below(const std::filesystem::path& root, const std::string& rel);

// The path with its links resolved, or as it is when it cannot be resolved.
std::filesystem::path resolvedOrAsIs(const std::filesystem::path& path);

}  // namespace vorn::per_project
