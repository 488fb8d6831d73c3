#include "platform/mount_point.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <optional>

namespace vorn {
namespace {

struct MountLook {
  dev_t device = 0;
  ino_t inode = 0;
  std::optional<bool> mountRoot;         // the kernel's own answer, where it gives one
  std::optional<std::uint64_t> mountId;  // which mount the entry belongs to
};

std::optional<MountLook> lookAt(const std::filesystem::path& path) {
  MountLook out;
#if defined(__linux__) && defined(STATX_MNT_ID)
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO | STATX_MNT_ID, &sx) != 0) {
    return std::nullopt;
  }
  out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.inode = static_cast<ino_t>(sx.stx_ino);
#if defined(STATX_ATTR_MOUNT_ROOT)
  if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    out.mountRoot = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
#endif
  if ((sx.stx_mask & STATX_MNT_ID) != 0) out.mountId = sx.stx_mnt_id;
#else
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  out.device = st.st_dev;
  out.inode = st.st_ino;
#endif
  return out;
}

}  // namespace

bool isMountPoint(const std::filesystem::path& path) {
  const auto self = lookAt(path);
  if (!self) return false;
  if (self->mountRoot) return *self->mountRoot;
  // Without the kernel's answer: a mount point differs from its parent in
  // device or mount, or is its own parent (the root of the system).
  const auto folder = path.has_relative_path() ? path.parent_path() : path;
  const auto parent = lookAt(folder.empty() ? std::filesystem::path(".") : folder);
  if (!parent) return false;
  if (self->device != parent->device) return true;
  if (self->mountId && parent->mountId && *self->mountId != *parent->mountId) return true;
  return self->inode == parent->inode;
}

}  // namespace vorn
