#include "prepare/app_metadata.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/process.hpp"
#include "util/date_text.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

std::optional<AppMetadata::TimePoint> modificationDate(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return AppMetadata::TimePoint{std::chrono::duration_cast<AppMetadata::TimePoint::duration>(
      std::chrono::seconds{st.st_mtim.tv_sec} + std::chrono::nanoseconds{st.st_mtim.tv_nsec})};
}

std::optional<AppMetadata::TimePoint> spotlightLastUsed(const std::filesystem::path& tool,
                                                        const std::filesystem::path& bundle) {
  if (::access(tool.c_str(), X_OK) != 0) return std::nullopt;
  const auto result = runProcess(tool, {"-raw", "-name", "kMDItemLastUsedDate", bundle.string()});
  if (!result.started || result.exitStatus != 0) return std::nullopt;
  const std::string text = repairUtf8(result.output);
  const auto trimmed = trimWhitespace(text);
  if (trimmed.empty() || trimmed == "(null)") return std::nullopt;
  return DateText::parseSpotlightDate(trimmed);
}

}  // namespace

std::optional<AppMetadata::TimePoint> LiveAppMetadata::lastUsed(const std::filesystem::path& bundle) const {
  if (const auto used = spotlightLastUsed(spotlightTool_, bundle)) return used;
  return contentModificationDate(bundle);
}

std::optional<AppMetadata::TimePoint> LiveAppMetadata::contentModificationDate(const std::filesystem::path& bundle) {
  const auto outer = modificationDate(bundle);
  const auto inner = modificationDate(bundle / "Contents");
  if (outer && inner) return std::max(*outer, *inner);
  return outer ? outer : inner;
}

std::optional<AppMetadata::TimePoint> StubAppMetadata::lastUsed(const std::filesystem::path& bundle) const {
  // "/Applications/Foo.app/" names the same bundle as "/Applications/Foo.app".
  const auto key = bundle.has_filename() ? bundle.filename() : bundle.parent_path().filename();
  const auto found = dates_.find(key.string());
  if (found == dates_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vorn
