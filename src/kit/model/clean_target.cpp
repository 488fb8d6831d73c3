#include "model/clean_target.hpp"

#include <algorithm>
#include <utility>

#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn {

CleanKind CleanKind::path(std::vector<std::filesystem::path> paths) { return CleanKind(Paths{std::move(paths)}); }

CleanKind CleanKind::command(std::string commandLine) { return CleanKind(Command{std::move(commandLine)}); }

const std::vector<std::filesystem::path>& CleanKind::paths() const {
  static const std::vector<std::filesystem::path> none;
  const auto* p = std::get_if<Paths>(&payload_);
  return p != nullptr ? p->list : none;
}

const std::string& CleanKind::commandLine() const {
  static const std::string none;
  const auto* c = std::get_if<Command>(&payload_);
  return c != nullptr ? c->line : none;
}

bool operator==(const CleanKind& a, const CleanKind& b) {
  if (a.isPath() != b.isPath()) return false;
  if (a.isCommand()) return a.commandLine() == b.commandLine();
  const auto& pa = a.paths();
  const auto& pb = b.paths();
  if (pa.size() != pb.size()) return false;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (pa[i].native() != pb[i].native()) return false;
  }
  return true;
}

CleanTarget::CleanTarget(std::string id, std::string name, Family family, CleanKind kind, std::int64_t sizeBytes,
                         Reversibility reversibility, RegenCost regenCost, Level level, std::string notes)
    // Made as a non-const object, so that a target no one else holds can be
    // filled in where it is (explained() &&).
    : d_(std::make_shared<Data>(Data{std::move(id),
                                     std::move(name),
                                     family,
                                     std::move(kind),
                                     sizeBytes,
                                     reversibility,
                                     regenCost,
                                     level,
                                     std::move(notes),
                                     {},
                                     {},
                                     {},
                                     {}})) {}

CleanTarget CleanTarget::explained(std::vector<TargetPath> paths, TargetOrigin origin) const& {
  Data data = *d_;
  data.paths = std::move(paths);
  data.origin = std::move(origin);
  return CleanTarget(std::make_shared<Data>(std::move(data)));
}

CleanTarget CleanTarget::explained(std::vector<TargetPath> paths, TargetOrigin origin) && {
  if (d_.use_count() != 1) return std::as_const(*this).explained(std::move(paths), std::move(origin));
  // The only holder of data made non-const: nobody can see the change.
  auto& data = const_cast<Data&>(*d_);
  data.paths = std::move(paths);
  data.origin = std::move(origin);
  return std::move(*this);
}

CleanTarget CleanTarget::withOrigin(TargetOrigin origin) const {
  Data data = *d_;
  data.origin = std::move(origin);
  return CleanTarget(std::make_shared<Data>(std::move(data)));
}

CleanTarget CleanTarget::refused(std::string reason) const {
  Data data = *d_;
  data.refusal = std::move(reason);
  return CleanTarget(std::make_shared<Data>(std::move(data)));
}

CleanTarget CleanTarget::leavingOut(std::vector<LeftOutPath> paths) const {
  if (paths.empty()) return *this;
  Data data = *d_;
  if (data.kind.isPath()) {
    const auto isLeftOut = [&](const std::filesystem::path& p) {
      return std::ranges::any_of(paths, [&](const LeftOutPath& l) { return l.path.path == p; });
    };
    std::vector<std::filesystem::path> kept;
    for (const auto& p : data.kind.paths()) {
      if (!isLeftOut(p)) kept.push_back(p);
    }
    if (kept.size() != data.kind.paths().size()) {
      std::vector<TargetPath> explained;
      for (auto& p : pathSizes()) {
        if (!isLeftOut(p.path)) {
          explained.push_back(std::move(p));
        } else if (p.sizeBytes > 0) {
          data.sizeBytes = std::max<std::int64_t>(0, data.sizeBytes - p.sizeBytes);
        }
      }
      data.kind = CleanKind::path(std::move(kept));
      data.paths = std::move(explained);
    }
    if (data.kind.paths().empty() && data.refusal.empty()) data.refusal = paths.front().reason;
  }
  for (auto& l : paths) data.leftOut.push_back(std::move(l));
  return CleanTarget(std::make_shared<Data>(std::move(data)));
}

std::vector<TargetPath> CleanTarget::pathSizes() const {
  if (!d_->paths.empty()) return d_->paths;
  const auto& list = d_->kind.paths();
  std::vector<TargetPath> result;
  result.reserve(list.size());
  for (const auto& p : list) result.push_back({p, list.size() == 1 ? d_->sizeBytes : -1, {}, {}});
  return result;
}

std::int64_t CleanTarget::sharedBytes() const {
  std::int64_t total = 0;
  for (const auto& p : d_->paths) total = saturatingAdd(total, p.sharedBytes);
  return total;
}

std::filesystem::path TargetPath::shownPath() const {
  if (projectRoot.empty()) return path;
  const auto rel = path.lexically_relative(projectRoot);
  return rel.empty() || rel.native().starts_with("..") ? path : rel;
}

std::string TargetOrigin::description() const {
  switch (rule) {
    case Rule::unknown:
      return {};
    case Rule::catalogueRow:
      return L10n::t("target.origin.row", row);
    case Rule::versionedRow:
      return keptVersion.empty() ? L10n::t("target.origin.version", row, version)
                                 : L10n::t("target.origin.versionKept", row, version, keptVersion);
    case Rule::artefact:
      return marker.empty() ? L10n::t("target.origin.artefact", artefact)
                            : L10n::t("target.origin.artefactMarker", artefact, marker);
    case Rule::cleaner:
      return L10n::t("target.origin.cleaner", row);
    case Rule::otherCache:
      return L10n::t("target.origin.otherCache", version);
  }
  return {};
}

std::string CleanTarget::partialSizeNote() { return L10n::t("cleaner.note.partialSize"); }

void mergeReport(ExecutionReport& into, const ExecutionReport& part) {
  const auto append = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  into.freedBytes = saturatingAdd(into.freedBytes, part.freedBytes);
  append(into.deleted, part.deleted);
  append(into.partial, part.partial);
  append(into.freedUnknown, part.freedUnknown);
  append(into.skipped, part.skipped);
  append(into.errors, part.errors);
  append(into.failedRemovals, part.failedRemovals);
  append(into.finished, part.finished);
  if (into.refused.empty()) into.refused = part.refused;
}

}  // namespace vorn
