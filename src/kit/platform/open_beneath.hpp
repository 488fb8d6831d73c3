#pragma once

#include <string>

namespace vorn {

// Opens the folder at `relative` ("/"-separated names, none of them "." or
// "..") below the open folder `root`, following no link on the way, not even
// at its end: a descriptor of its own (close-on-exec), or -1 with errno set.
// Linux resolves it in one call (openat2, RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS) where the system allows; elsewhere, and for a path
// longer than PATH_MAX, it is opened one name at a time.
int openBeneath(int root, const std::string& relative);

}  // namespace vorn
