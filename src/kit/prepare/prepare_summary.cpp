#include "prepare/prepare_summary.hpp"

#include <cstdint>

#include "util/format.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn::PrepareSummary {

std::string line(const std::vector<CleanTarget>& targets) {
  std::int64_t leftovers = 0, apps = 0, runtimes = 0, toolchains = 0, unknown = 0, total = 0;
  for (const auto& t : targets) {
    leftovers += t.family() == Family::appLeftovers;
    apps += t.family() == Family::unusedApps;
    runtimes += t.family() == Family::simulators;
    toolchains += t.family() == Family::oldToolchains;
    unknown += t.kind().isCommand() && t.sizeBytes() == 0;
    total = saturatingAdd(total, t.sizeBytes());
  }
  std::vector<std::string> parts;
  if (leftovers > 0) parts.push_back(L10n::t("prepare.summary.leftovers", leftovers));
  if (apps > 0) parts.push_back(L10n::t("prepare.summary.apps", apps));
  if (runtimes > 0) parts.push_back(L10n::t("prepare.summary.runtimes", runtimes));
  if (toolchains > 0) parts.push_back(L10n::t("prepare.summary.toolchains", toolchains));

  std::string text = L10n::t("prepare.summary.willFree", Format::bytes(total));
  if (!parts.empty()) {
    text += " (";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? " \u00B7 " : "") + parts[i];
    text += ")";
  }
  if (unknown > 0) text += L10n::t("prepare.summary.unknownCount", unknown);
  text += L10n::t("prepare.summary.permanent");
  if (apps == 1) text += L10n::t("prepare.summary.willUninstall.one");
  if (apps >= 2) text += L10n::t("prepare.summary.willUninstall.many", apps);
  return text;
}

}  // namespace vorn::PrepareSummary
