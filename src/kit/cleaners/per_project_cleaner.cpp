#include "cleaners/per_project_cleaner.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "cleaners/per_project_walk.hpp"
#include "model/normal_form.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using per_project::Candidate;
using per_project::Spec;

// An artefact folder as its project shows it: the configured root it was
// found under and the project's name, the folder that holds it; its size
// is filled in once measured.
TargetPath projectPath(const fs::path& root, const std::string& rel, fs::path path) {
  const auto slash = rel.rfind('/');
  if (slash == std::string::npos) {
    // Right in the root: the project is the root itself.
    return {std::move(path), 0, root, root.filename().string()};
  }
  const auto start = rel.rfind('/', slash - 1);
  const auto from = start == std::string::npos ? 0 : start + 1;
  return {std::move(path), 0, root, rel.substr(from, slash - from)};
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// The artefacts of one kind, as their target shows them.
struct Kind {
  std::vector<fs::path> folders;
  std::vector<TargetPath> explained;
  std::set<std::string> markers;
  std::int64_t total = 0;
  bool partial = false;
  std::vector<LeftOutPath> leftOut;
};

// One target per artefact kind, its folders in the candidates' order: those
// offered (kept, with their measurements) and those kept back with why.
std::vector<CleanTarget> targetsOf(const std::string& cleanerId, const std::vector<Spec>& specs,
                                   const std::vector<fs::path>& roots, const std::vector<Candidate>& kept,
                                   const std::vector<Candidate>& keptBack,
                                   const std::vector<DirectorySizer::Measurement>& measurements) {
  std::vector<Kind> kinds(specs.size());
  for (const Candidate& c : keptBack) {
    auto shown = projectPath(roots[c.root], c.rel, per_project::below(roots[c.root], c.rel));
    shown.sizeBytes = -1;  // not measured
    kinds[c.spec].leftOut.push_back({std::move(shown), c.keptBecause});
  }
  for (const Candidate& c : kept) {
    Kind& k = kinds[c.spec];
    fs::path path(per_project::below(roots[c.root], c.rel));
    k.folders.push_back(path);
    TargetPath explained = projectPath(roots[c.root], c.rel, std::move(path));
    const auto& size = measurements[c.measurement];  // every kept folder was measured: none touches an exclusion
    explained.sizeBytes = size.bytes;
    explained.sharedBytes = size.sharedBytes;
    k.explained.push_back(std::move(explained));
    k.markers.insert(c.markers.begin(), c.markers.end());
    k.total = saturatingAdd(k.total, size.bytes);
    k.partial = k.partial || size.hadErrors;
  }
  std::vector<CleanTarget> targets;
  for (std::size_t s = 0; s < specs.size(); ++s) {
    auto& [folders, explained, markers, total, partial, leftOut] = kinds[s];
    // A kind of which every folder is kept back is still shown, with why.
    if (total < 1 && leftOut.empty()) continue;
    const Spec& spec = specs[s];
    const int count = static_cast<int>(folders.size());
    std::vector<std::string> markerList(markers.begin(), markers.end());
    targets.push_back(
        CleanTarget("per-project-" + spec.dirName, L10n::t("cleaner.perProject.target", spec.dirName, count),
                    Family::perProject, CleanKind::path(std::move(folders)), total, spec.reversibility, spec.regenCost,
                    spec.level, partial ? CleanTarget::partialSizeNote() : std::string())
            .explained(std::move(explained),
                       {TargetOrigin::Rule::artefact, cleanerId, spec.dirName, joined(markerList, ", "), {}, {}})
            .leavingOut(std::move(leftOut)));
  }
  return targets;
}

}  // namespace

PerProjectCleaner::PerProjectCleaner(std::vector<std::filesystem::path> roots, std::vector<ArtifactSpec> specs,
                                     std::int64_t keepRecentDays, std::chrono::system_clock::time_point now,
                                     unsigned maxThreads)
    : roots_(std::move(roots)),
      specs_(std::move(specs)),
      keepRecentDays_(keepRecentDays),
      now_(now),
      maxThreads_(maxThreads) {}

PerProjectCleaner PerProjectCleaner::withHome(std::filesystem::path home) const {
  PerProjectCleaner copy = *this;
  copy.home_ = std::move(home);
  return copy;
}

PerProjectCleaner PerProjectCleaner::withExclusions(std::vector<std::filesystem::path> exclusions) const {
  PerProjectCleaner copy = *this;
  copy.exclusions_ = std::move(exclusions);
  return copy;
}

std::vector<CleanTarget> PerProjectCleaner::scan() const {
  HeldBack ignored;
  return scanCountingHeldBack(ignored);
}

std::vector<CleanTarget> PerProjectCleaner::scanCountingHeldBack(HeldBack& heldBack) const {
  if (roots_.empty() || specs_.empty()) return {};

  std::vector<fs::path> resolvedRoots;
  for (const auto& r : roots_) resolvedRoots.push_back(per_project::resolvedOrAsIs(r));
  std::unordered_set<std::string> exclusions;
  for (const auto& e : exclusions_) {
    if (auto normal = normalForm(e)) exclusions.insert(std::move(*normal).native());
  }
  std::vector<fs::path> searchWithin = resolvedRoots;
  if (!home_.empty()) searchWithin.push_back(per_project::resolvedOrAsIs(home_));

  per_project::Sizing sizing(maxThreads_);
  const per_project::SearchScope scope{roots_,          resolvedRoots, searchWithin, exclusions,
                                       keepRecentDays_, now_,          maxThreads_};
  auto found = per_project::findArtefacts(specs_, scope, sizing);
  // Everything but the sizes is done while the walkers finish the last
  // measurements: the index tests left for afterwards, the settling, the
  // targets' paths.
  std::erase_if(found, [](const Candidate& c) { return c.untestedIn && c.untestedIn->tracksAnythingIn(c.rel); });
  // Artefacts that are the user's own after all, each with why.
  const auto offered =
      std::stable_partition(found.begin(), found.end(), [](const Candidate& c) { return c.keptBecause.empty(); });
  std::vector<Candidate> keptBack(std::make_move_iterator(offered), std::make_move_iterator(found.end()));
  found.erase(offered, found.end());
  auto kept = per_project::settle(std::move(found), resolvedRoots, exclusions);
  heldBack.recentFolders += static_cast<std::size_t>(std::erase_if(kept, [](const Candidate& c) { return c.recent; }));
  keptBack = per_project::settle(std::move(keptBack), resolvedRoots, exclusions);
  return targetsOf(id_, specs_, roots_, kept, keptBack, sizing.results());
}

}  // namespace vorn
