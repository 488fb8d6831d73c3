#include "panel_texts.hpp"

#include <QRegularExpression>

#include "model/environment.hpp"
#include "qt_text.hpp"
#include "util/format.hpp"

namespace vorn::PanelTexts {

QString withHomeAsTilde(const QString& text) {
  QString home = qt(Environment::currentHome().string());
  while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
  if (home.isEmpty() || home == QStringLiteral("/")) return text;
  // The home folder itself or a path below it; never a sibling that only
  // begins with its name ("/home/ann" in "/home/anna").
  const QRegularExpression pattern(QStringLiteral("(?<![\\w./~-])") + QRegularExpression::escape(home) +
                                   QStringLiteral("(?![\\w.-])"));
  QString shown = text;
  return shown.replace(pattern, QStringLiteral("~"));
}

QString riskText(const CleanTarget& target) {
  const char* levelKey = "panel.risk.safe";
  switch (target.level()) {
    case Level::safe:
      levelKey = "panel.risk.safe";
      break;
    case Level::moderate:
      levelKey = "panel.risk.moderate";
      break;
    case Level::aggressive:
      levelKey = "panel.risk.aggressive";
      break;
  }
  const std::string level = L10n::t(levelKey);
  if (target.regenCost() == RegenCost::redownload) return localized("panel.risk.redownload", level);
  return qt(level);
}

QString resultLine(const ExecutionReport& report) {
  if (!report.refused.empty()) return qt(report.refused);
  QString line = localized("panel.result.freed", Format::bytes(report.freedBytes));
  if (!report.partial.empty()) line += localized("panel.result.partial", static_cast<int>(report.partial.size()));
  if (!report.skipped.empty()) line += localized("panel.result.skipped", static_cast<int>(report.skipped.size()));
  return line;
}

QString resultDetails(const ExecutionReport& report, const std::vector<CleanTarget>& targets) {
  const auto nameOf = [&](const std::string& id) {
    const auto it = std::ranges::find_if(targets, [&](const CleanTarget& t) { return t.id() == id; });
    return it != targets.end() ? it->name() : id;
  };
  QStringList lines;
  for (const auto& s : report.skipped) lines << localized("panel.result.detail", nameOf(s.id), s.reason);
  for (const auto& e : report.errors) lines << localized("panel.result.detail", nameOf(e.id), e.message);
  return lines.join(QLatin1Char('\n'));
}

QString domainName(AppModel::Domain domain) {
  return localized(domain == AppModel::Domain::clean ? "panel.domain.clean" : "panel.domain.prepare");
}

QString actionTitle(AppModel::Domain domain, bool anySelected, std::int64_t selectedBytes) {
  const std::string name = domainName(domain).toStdString();
  if (anySelected) return localized("panel.action.size", name, Format::bytes(selectedBytes));
  return localized("panel.action.nothing", name);
}

QString cleanProgress(const CleanProgress& progress) {
  if (progress.count == 0) return localized("panel.cleaning");
  return localized("panel.cleanProgress", progress.targetName, static_cast<int>(progress.index),
                   static_cast<int>(progress.count), Format::bytes(progress.freedBytes));
}

QString scanAge(std::chrono::seconds age) {
  using namespace std::chrono;
  if (age < minutes(1)) return localized("panel.scanAge.now");
  if (age < hours(1)) return localized("panel.scanAge.minutes", static_cast<int>(duration_cast<minutes>(age).count()));
  if (age < hours(48)) return localized("panel.scanAge.hours", static_cast<int>(duration_cast<hours>(age).count()));
  return localized("panel.scanAge.days", static_cast<int>(duration_cast<hours>(age).count() / 24));
}

QString scanProgress(const ScanProgress& progress) {
  return localized("panel.progress", static_cast<int>(progress.finished), static_cast<int>(progress.total),
                   Format::bytes(progress.bytesFound));
}

}  // namespace vorn::PanelTexts
