#include "cleaners/path_cleaner.hpp"

#include <sys/stat.h>

#include <system_error>

#include "platform/directory_sizer.hpp"
#include "util/saturating.hpp"

namespace vorn {

PathCleaner::PathCleaner(std::string id, std::string name, Family family, std::filesystem::path home,
                         std::vector<std::string> relativePaths, Level level, Reversibility reversibility,
                         RegenCost regenCost)
    : id_(std::move(id)),
      name_(std::move(name)),
      family_(family),
      home_(std::move(home)),
      relativePaths_(std::move(relativePaths)),
      level_(level),
      reversibility_(reversibility),
      regenCost_(regenCost) {}

std::vector<std::filesystem::path> PathCleaner::paths() const {
  std::vector<std::filesystem::path> result;
  result.reserve(relativePaths_.size());
  for (const auto& rel : relativePaths_) {
    // operator/ would replace home with an absolute operand; these paths are
    // meant below home whatever their spelling.
    const auto start = rel.find_first_not_of('/');
    result.push_back(start == std::string::npos ? home_ : home_ / rel.substr(start));
  }
  return result;
}

std::vector<CleanTarget> PathCleaner::scan() const {
  std::vector<std::filesystem::path> kept;
  for (auto& p : paths()) {
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) kept.push_back(std::move(p));
  }
  if (kept.empty()) return {};
  std::int64_t total = 0;
  bool partial = false;
  bool anyLink = false;
  std::vector<TargetPath> sizes;
  for (const auto& p : kept) {
    struct stat st {};
    const bool link = ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    anyLink = anyLink || link;
    // A link is measured as itself, which is all its removal would free.
    const auto m = link ? DirectorySizer::Measurement{static_cast<std::int64_t>(st.st_blocks) * 512, false, 0}
                        : DirectorySizer::measure(p);
    total = saturatingAdd(total, m.bytes);
    partial = partial || m.hadErrors;
    sizes.push_back({p, m.bytes, {}, {}, m.sharedBytes});
  }
  // A link is shown even when it holds nothing, so that a person sees why a
  // clean run leaves it (the scan screens it as that run would).
  if (total < 1 && !anyLink) return {};
  return {CleanTarget(id_, name_, family_, CleanKind::path(std::move(kept)), total, reversibility_, regenCost_, level_,
                      partial ? CleanTarget::partialSizeNote() : std::string())
              .explained(std::move(sizes), {TargetOrigin::Rule::catalogueRow, id_, {}, {}, {}, {}})};
}

}  // namespace vorn
