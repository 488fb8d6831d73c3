#include "command_line_link.hpp"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "qt_text.hpp"

namespace vorn {
namespace fs = std::filesystem;

CommandLineLink::CommandLineLink(QString toolPath, QString linkFolder)
    : toolPath_(std::move(toolPath)), linkFolder_(std::move(linkFolder)) {}

QString CommandLineLink::bundledTool() { return QCoreApplication::applicationDirPath() + QStringLiteral("/vorn"); }

QString CommandLineLink::linkPath() const { return linkFolder_ + QStringLiteral("/vorn"); }

QString CommandLineLink::shellQuoted(const QString& text, bool alwaysQuote) {
  const auto safe = [](QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QStringLiteral("/._-+:,@=").contains(c);
  };
  if (!alwaysQuote && !text.isEmpty() && std::all_of(text.begin(), text.end(), safe)) return text;
  QString quoted = QStringLiteral("'");
  for (const QChar c : text) {
    if (c == '\'') {
      quoted += QStringLiteral("'\\''");
    } else {
      quoted += c;
    }
  }
  return quoted + '\'';
}

QString CommandLineLink::handRunCommand() const {
  // -n: a link at the target that points to a folder is replaced, not entered.
  return QStringLiteral("sudo ln -sfn ") + shellQuoted(toolPath_, true) + ' ' + shellQuoted(linkPath(), false);
}

CommandLineLink::Outcome CommandLineLink::install() const {
  const fs::path tool = toolPath_.toStdString();
  std::error_code ec;
  if (!fs::exists(tool, ec)) return {false, localized("settings.cli.notbundled")};

  const fs::path folder = linkFolder_.toStdString();
  const fs::path link = linkPath().toStdString();
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) return {false, handRunCommand(), true};
  }
  // Only a link (or nothing) is replaced: a file or a folder there is
  // someone's own, left as it is, and the user is told.
  const auto standing = fs::symlink_status(link, ec);
  if (fs::exists(standing) && !fs::is_symlink(standing))
    return {false, localized("settings.cli.occupied", linkPath().toStdString())};
  // Made under a name of its own beside the place, then renamed into it in
  // one step: the place never stands empty, and a link there is replaced
  // whole.
  fs::path made = folder / QStringLiteral(".vorn-link-%1").arg(QCoreApplication::applicationPid()).toStdString();
  fs::remove(made, ec);
  fs::create_symlink(tool, made, ec);
  if (ec) return {false, handRunCommand(), true};
  fs::rename(made, link, ec);
  if (ec) {
    fs::remove(made, ec);
    return {false, handRunCommand(), true};
  }
  return {true, localized("settings.cli.ok")};
}

}  // namespace vorn
