#pragma once

#include <QString>

namespace vorn {

// Installs the command-line tool as a symbolic link in a folder on the
// user's PATH. The tool is the `vorn` executable installed beside this
// program.
class CommandLineLink {
 public:
  struct Outcome {
    bool installed = false;
    QString message;       // what to show under the button
    bool handRun = false;  // message is the command line to run by hand
  };

  // toolPath: the tool to link to; linkFolder: where the link "vorn" goes.
  explicit CommandLineLink(QString toolPath, QString linkFolder = QStringLiteral("/usr/local/bin"));

  // The `vorn` beside the running executable.
  static QString bundledTool();

  const QString& toolPath() const { return toolPath_; }
  QString linkPath() const;

  // Without a tool: "settings.cli.notbundled" and nothing touched. A file or
  // a folder (not a link) at the link path is left as it is:
  // "settings.cli.occupied". Otherwise creates the link folder when missing
  // and puts the link in place, replacing a link there in one rename (made
  // under a temporary name beside it first): "settings.cli.ok". When the
  // folder or the link cannot be made, the message is the command line that
  // does it with administrator rights.
  Outcome install() const;

  // "sudo ln -sfn <tool> <link>", both quoted for a POSIX shell.
  QString handRunCommand() const;

  // text as one word of a POSIX shell: in single quotes, each ' written as
  // '\'' ; text of only safe characters is left as it is.
  static QString shellQuoted(const QString& text, bool alwaysQuote);

 private:
  QString toolPath_;
  QString linkFolder_;
};

}  // namespace vorn
