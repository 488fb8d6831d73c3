#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/family.hpp"
#include "model/risk.hpp"

namespace vorn {

// How a target is removed: by deleting a list of files and folders, or by
// running one shell command line.
class CleanKind {
 public:
  static CleanKind path(std::vector<std::filesystem::path> paths);
  static CleanKind command(std::string commandLine);

  bool isPath() const { return std::holds_alternative<Paths>(payload_); }
  bool isCommand() const { return !isPath(); }
  // The paths of a path kind, in the order their producer found them; empty
  // for a command kind.
  const std::vector<std::filesystem::path>& paths() const;
  // The command line of a command kind; empty for a path kind.
  const std::string& commandLine() const;

  // Same case and equal payloads; paths compare as written, element by element.
  friend bool operator==(const CleanKind& a, const CleanKind& b);

 private:
  struct Paths {
    std::vector<std::filesystem::path> list;
  };
  struct Command {
    std::string line;
  };
  explicit CleanKind(std::variant<Paths, Command> payload) : payload_(std::move(payload)) {}
  std::variant<Paths, Command> payload_;
};

// One path of a path target with what the scan measured of it alone.
struct TargetPath {
  std::filesystem::path path;
  std::int64_t sizeBytes = 0;
  // Per-project artefacts: the configured project folder the path was found
  // under, and the name of the project (the folder holding the artefact).
  // Empty for every other target.
  std::filesystem::path projectRoot;
  std::string projectName;

  // The path below projectRoot ("app/node_modules"), or the whole path when
  // there is no project root.
  std::filesystem::path shownPath() const;

  // Allocated bytes of files below it whose other hard links lie elsewhere:
  // not counted in sizeBytes and not freed by its removal.
  std::int64_t sharedBytes = 0;
  friend bool operator==(const TargetPath&, const TargetPath&) = default;
};

// Why a scan found a target: the rule that matched.
struct TargetOrigin {
  enum class Rule {
    unknown,       // the producer said nothing
    catalogueRow,  // a fixed folder or a tool's command of the catalogue: `row`
    versionedRow,  // one version folder of a catalogue row: `row`, `version`, `keptVersion`
    artefact,      // a build artefact folder named `artefact`, beside `marker` when it needs one
    cleaner,       // what the cleaner or detector `row` reports, with no finer rule given
    otherCache,    // a folder of the cache folder, named `version`, that no catalogue row names
  };
  Rule rule = Rule::unknown;
  std::string row;
  std::string artefact;
  std::string marker;       // the entry seen beside the artefact; empty when none is required
  std::string version;      // the version folder's name
  std::string keptVersion;  // the version left in place; empty when none is kept back

  // One line in words, localized.
  std::string description() const;

  friend bool operator==(const TargetOrigin&, const TargetOrigin&) = default;
};

// A path that a scan left out of its target, and why a clean run would not
// remove it (in the words of that run's skipped entry).
struct LeftOutPath {
  TargetPath path;
  std::string reason;
  friend bool operator==(const LeftOutPath&, const LeftOutPath&) = default;
};

// One reclaimable item. Immutable; copies share one payload, so a target list
// is cheap to hand from thread to thread.
class CleanTarget {
 public:
  CleanTarget(std::string id, std::string name, Family family, CleanKind kind, std::int64_t sizeBytes,
              Reversibility reversibility, RegenCost regenCost, Level level, std::string notes);

  // The same target with what explains it: each path with its own size (for
  // a path target; in the kind's order) and the rule that found it.
  CleanTarget explained(std::vector<TargetPath> paths, TargetOrigin origin) const&;
  // The same on a target no one else holds: filled in where it is, not copied.
  CleanTarget explained(std::vector<TargetPath> paths, TargetOrigin origin) &&;
  // Bytes of files inside it whose other hard links lie elsewhere, over all
  // its paths: they stay in use when it is removed. 0 when there are none.
  std::int64_t sharedBytes() const;
  // Only the origin, for producers that measure their paths as a whole.
  CleanTarget withOrigin(TargetOrigin origin) const;
  // The same target refused as a whole: a clean run would skip it for reason.
  CleanTarget refused(std::string reason) const;
  // The same target without the given paths: those of its kind leave it, with
  // their sizes (as pathSizes() gives them), and all are listed in leftOut().
  // When no path is left but some were left out, the target is refused with
  // the first one's reason.
  CleanTarget leavingOut(std::vector<LeftOutPath> paths) const;

  // Why a clean run would skip this target now; empty when nothing would.
  // A refused target is never preselected.
  const std::string& refusal() const { return d_->refusal; }
  // The paths left out of the target, in the order they were left out.
  const std::vector<LeftOutPath>& leftOut() const { return d_->leftOut; }

  // The paths with their sizes. When the producer gave none: each path of
  // the kind, the one path of a single-path target with the target's size,
  // the paths of a longer list with size -1 (not measured alone).
  std::vector<TargetPath> pathSizes() const;
  const TargetOrigin& origin() const { return d_->origin; }

  const std::string& id() const { return d_->id; }
  const std::string& name() const { return d_->name; }
  Family family() const { return d_->family; }
  const CleanKind& kind() const { return d_->kind; }
  std::int64_t sizeBytes() const { return d_->sizeBytes; }
  Reversibility reversibility() const { return d_->reversibility; }
  RegenCost regenCost() const { return d_->regenCost; }
  Level level() const { return d_->level; }
  const std::string& notes() const { return d_->notes; }

  // The note of a size measured with errors, looked up anew on every call.
  static std::string partialSizeNote();

 private:
  struct Data {
    std::string id;
    std::string name;
    Family family;
    CleanKind kind;
    std::int64_t sizeBytes;
    Reversibility reversibility;
    RegenCost regenCost;
    Level level;
    std::string notes;
    std::vector<TargetPath> paths;  // empty: not given
    TargetOrigin origin;
    std::string refusal;
    std::vector<LeftOutPath> leftOut;
  };
  explicit CleanTarget(std::shared_ptr<const Data> d) : d_(std::move(d)) {}
  std::shared_ptr<const Data> d_;
};

// The outcome of one clean run, filled in by the executor.
struct ExecutionReport {
  // The id of the target that stands for the removals interrupted runs left
  // unfinished: finishing them is reported under it.
  static constexpr std::string_view pendingRemovalsId = "unfinished-removals";

  struct Skip {
    std::string id;
    std::string reason;
    friend bool operator==(const Skip&, const Skip&) = default;
  };
  struct Error {
    std::string id;
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
  };

  // Items an interrupted run had set aside, which this run finished removing
  // (or, in a dry run, would finish), by the target they were set aside
  // from. They are listed under the target of unfinished removals, never
  // under their own target's id. Not part of the report document.
  struct Finished {
    std::string targetId;
    std::string targetName;
    std::int64_t freedBytes = 0;
    bool complete = true;  // every item of it that this run could take is gone
    friend bool operator==(const Finished&, const Finished&) = default;
  };

  std::int64_t freedBytes = 0;
  std::vector<std::string> deleted;
  std::vector<std::string> partial;
  std::vector<std::string> freedUnknown;
  std::vector<Skip> skipped;
  std::vector<Error> errors;
  // Ids of the targets whose removal was attempted and left something in
  // place (no permission, a read-only file system, an item that would not
  // go), once per target. Their skipped entries say what was left; unlike the
  // refusals among the skipped entries (a running tool, a protected path, a
  // link), they are failures of the run. Not part of the report document.
  std::vector<std::string> failedRemovals;
  std::vector<Finished> finished;
  // Why the run did nothing at all (another clean run held the lock); empty
  // when it ran. Not part of the report document.
  std::string refused;
  // What went wrong beside the targets, one line each for the user (the run
  // not added to the history, say). Not part of the report document.
  std::vector<std::string> notes;

  // Whether anything failed: a command's error or a removal that left something.
  bool hasFailures() const { return !errors.empty() || !failedRemovals.empty(); }
};

// Appends what part lists to into's lists, in order, and adds its freed bytes:
// the report of two calls made one after the other as one run.
void mergeReport(ExecutionReport& into, const ExecutionReport& part);

}  // namespace vorn
