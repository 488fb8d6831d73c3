#pragma once

#include <QString>
#include <optional>

namespace vorn {

// Starting the application when the user logs in.
class LoginItemService {
 public:
  virtual ~LoginItemService() = default;

  // Whether the application is set to start at login.
  virtual bool isEnabled() const = 0;
  // Each returns nothing on success, otherwise the system's description of
  // what failed.
  virtual std::optional<QString> registerItem() = 0;
  virtual std::optional<QString> unregisterItem() = 0;
};

// The XDG autostart entry "<folder>/vorn-menubar.desktop", which desktop
// sessions run at login. Enabled means the entry exists and does not say
// Hidden=true (the standard way to switch an entry off).
class AutostartEntry : public LoginItemService {
 public:
  // folder: usually defaultFolder(); executable: the program the entry starts.
  AutostartEntry(QString folder, QString executable);

  // autostart in the user's XDG configuration folder (Environment::xdgFolder;
  // ~/.config by default).
  static QString defaultFolder();
  // The live entry: the default folder and the running executable.
  static AutostartEntry live();

  QString entryPath() const;

  bool isEnabled() const override;
  // Writes the entry atomically (creating the folder), replacing any earlier one.
  std::optional<QString> registerItem() override;
  // Removes the entry; an entry that is not there is no failure.
  std::optional<QString> unregisterItem() override;

  // The executable as one argument of an Exec key: in double quotes, with
  // ", `, $ and \ escaped, % doubled, then the string escapes of the value
  // (\\, \n, \t, \r) applied.
  static QString execArgument(const QString& executable);

 private:
  QString folder_;
  QString executable_;
};

}  // namespace vorn
