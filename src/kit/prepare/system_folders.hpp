#pragma once

#include <filesystem>

namespace vorn {

// The system-wide folders the Linux detectors of the prepare domain read to
// know what is installed. They only read them, never remove anything there.
// The live places by default; tests build them below a fixture folder.
struct SystemFolders {
  std::filesystem::path flatpakSystem = "/var/lib/flatpak";                     // the system installation
  std::filesystem::path flatpakInstallations = "/etc/flatpak/installations.d";  // further installations
  std::filesystem::path snap = "/snap";                                         // mounted snaps

  // The same folders below root ("/var/lib/flatpak" becomes root/var/lib/flatpak).
  static SystemFolders under(const std::filesystem::path& root) {
    return {root / "var/lib/flatpak", root / "etc/flatpak/installations.d", root / "snap"};
  }

  friend bool operator==(const SystemFolders&, const SystemFolders&) = default;
};

}  // namespace vorn
