#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace vorn {

// Replaces the file at target with bytes so that a reader sees either the old
// or the new content, never a half-written file: the bytes go to a temporary
// file beside target, are flushed to disk, and the temporary is renamed over
// target. Where the file system allows, the temporary has no name until it is
// complete, so a process killed while writing leaves nothing behind; what a
// write killed at the wrong moment did leave is removed by a later write once
// it is a minute old. The new
// file keeps the permission bits of the file it replaces (0644
// for a new one). The folder must exist; a link at target is replaced, not
// followed. Returns the error of the first step that failed, after removing
// the temporary file; empty on success.
[[nodiscard]] std::error_code writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// A settings file: its folders made first, and a link at target (a dotfiles
// repository keeps the file as one) written through, so the link survives the
// rename and the file it points to gets the new content.
[[nodiscard]] std::error_code writeSettingsFile(std::filesystem::path target, std::string_view bytes);

}  // namespace vorn
