#pragma once

#include <filesystem>

namespace vorn {

// Shows path in the desktop's file manager: selected in its folder where the
// file manager answers org.freedesktop.FileManager1 ShowItems on the session
// bus (Nautilus, Dolphin, Nemo, Thunar and others), otherwise its folder
// opened with xdg-open where a graphical session runs (DISPLAY or
// WAYLAND_DISPLAY). False when neither is there to ask (a terminal over SSH,
// a container) or the one asked refused.
bool showInFileManager(const std::filesystem::path& path);

}  // namespace vorn
