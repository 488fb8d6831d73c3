#pragma once

namespace vorn {

// The process's limit of open descriptors, at most 65,536 (and that where
// there is no limit).
int descriptorLimit();

// Gives the calling thread a descriptor table of its own, holding only the
// standard streams (kept so that diagnostics still reach stderr); false where
// the system refuses (or under ThreadSanitizer, which models descriptors as
// the process's), and the thread then shares the process's table. The copies
// of the process's other descriptors are closed at once: a thread must not
// keep anything of the process open, such as the write end of a pipe whose
// reader waits for its end. Nothing outside the thread can then see or use
// the descriptors it opens, nor it those of others.
bool usePrivateDescriptorTable();

}  // namespace vorn
