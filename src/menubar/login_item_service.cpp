#include "login_item_service.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <filesystem>
#include <system_error>

#include "model/environment.hpp"
#include "platform/atomic_file.hpp"

namespace vorn {

AutostartEntry::AutostartEntry(QString folder, QString executable)
    : folder_(std::move(folder)), executable_(std::move(executable)) {}

QString AutostartEntry::defaultFolder() {
  return QString::fromStdString((Environment::currentXdgFolder(XdgFolder::config) / "autostart").string());
}

AutostartEntry AutostartEntry::live() { return {defaultFolder(), QCoreApplication::applicationFilePath()}; }

QString AutostartEntry::entryPath() const { return folder_ + QStringLiteral("/vorn-menubar.desktop"); }

bool AutostartEntry::isEnabled() const {
  QFile file(entryPath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream in(&file);
  bool inMainGroup = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith('[')) {
      inMainGroup = line == QStringLiteral("[Desktop Entry]");
      continue;
    }
    if (!inMainGroup) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    if (line.left(eq).trimmed() == QStringLiteral("Hidden") && line.mid(eq + 1).trimmed() == QStringLiteral("true")) {
      return false;
    }
  }
  return true;
}

QString AutostartEntry::execArgument(const QString& executable) {
  QString quoted;
  for (const QChar c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  QString value = QStringLiteral("\"");
  for (const QChar c : quoted) {
    if (c == '\\') {
      value += QStringLiteral("\\\\");
    } else if (c == '\n') {
      value += QStringLiteral("\\n");
    } else if (c == '\t') {
      value += QStringLiteral("\\t");
    } else if (c == '\r') {
      value += QStringLiteral("\\r");
    } else {
      value += c;
    }
  }
  return value + '"';
}

std::optional<QString> AutostartEntry::registerItem() {
  std::error_code ec;
  const std::filesystem::path folder = folder_.toStdString();
  std::filesystem::create_directories(folder, ec);
  if (ec) return QString::fromStdString(ec.message());
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=VORN Cleaner\n"
                            "Comment=Reclaims the disk space development tools leave behind\n"
                            "Exec=%1\n"
                            "Icon=vorn-menubar\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n")
                            .arg(execArgument(executable_));
  ec = writeFileAtomically(entryPath().toStdString(), entry.toStdString());
  if (ec) return QString::fromStdString(ec.message());
  return std::nullopt;
}

std::optional<QString> AutostartEntry::unregisterItem() {
  std::error_code ec;
  std::filesystem::remove(entryPath().toStdString(), ec);
  if (ec) return QString::fromStdString(ec.message());
  return std::nullopt;
}

}  // namespace vorn
