#include "support/reference_dedup.hpp"

#include <fmt/format.h>

#include "model/environment.hpp"
#include "platform/directory_sizer.hpp"

namespace vorn::test {
namespace fs = std::filesystem;

std::vector<CleanTarget> referenceDedup(const std::vector<CleanTarget>& targets, DedupOutcomes* outcomes) {
  DedupOutcomes unused;
  DedupOutcomes& count = outcomes != nullptr ? *outcomes : unused;
  const auto inside = [](const std::string& p, const std::string& q) {
    if (q == "/") return p.size() > 1 && p.front() == '/';
    return p.starts_with(q + "/");
  };
  std::vector<std::vector<std::string>> standard;
  for (const auto& t : targets) {
    standard.emplace_back();
    for (const auto& u : t.kind().paths()) standard.back().push_back(standardized(u).string());
  }
  std::vector<CleanTarget> result;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const auto& t = targets[i];
    if (t.kind().isCommand()) {
      ++count.commands;
      result.push_back(t);
      continue;
    }
    std::vector<fs::path> keep;
    for (std::size_t k = 0; k < standard[i].size(); ++k) {
      const std::string& p = standard[i][k];
      bool covered = false;
      for (std::size_t j = 0; j < targets.size(); ++j) {
        const auto& o = targets[j];
        if (o.id() == t.id() || !o.kind().isPath()) continue;
        for (const auto& q : standard[j]) {
          if (inside(p, q) || (p == q && o.id() < t.id())) covered = true;
        }
      }
      if (!covered) keep.push_back(t.kind().paths()[k]);
    }
    if (keep.size() == t.kind().paths().size()) {
      ++count.kept;
      result.push_back(t);
    } else if (keep.empty()) {
      ++count.lostAll;
    } else {
      std::int64_t sum = 0;
      bool errors = false;
      for (const auto& u : keep) {
        const auto m = DirectorySizer::measure(u);
        sum += m.bytes;
        errors = errors || m.hadErrors;
      }
      if (sum < 1) {
        ++count.measuredEmpty;
      } else {
        ++count.reduced;
        result.emplace_back(t.id(), t.name(), t.family(), CleanKind::path(keep), sum, t.reversibility(), t.regenCost(),
                            t.level(), errors ? CleanTarget::partialSizeNote() : t.notes());
      }
    }
  }
  return result;
}

std::string describe(const CleanTarget& t) {
  std::string kind;
  if (t.kind().isCommand()) {
    kind = "command '" + t.kind().commandLine() + "'";
  } else {
    for (const auto& p : t.kind().paths()) kind += (kind.empty() ? "" : " ") + ("'" + p.native() + "'");
    kind = "path [" + kind + "]";
  }
  return fmt::format("{} | {} | {} | {} | {} | {} | {} | {} | {}", t.id(), t.name(), rawValue(t.family()), kind,
                     t.sizeBytes(), rawValue(t.reversibility()), rawValue(t.regenCost()), rawValue(t.level()),
                     t.notes());
}

std::vector<std::string> describe(const std::vector<CleanTarget>& targets) {
  std::vector<std::string> lines;
  lines.reserve(targets.size());
  for (const auto& t : targets) lines.push_back(describe(t));
  return lines;
}

}  // namespace vorn::test
