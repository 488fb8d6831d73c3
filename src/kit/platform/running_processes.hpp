#pragma once

#include <string_view>

// Whether processes are running now, among the running user's own (every
// user's, for root), so that another user's java never holds up this user's
// Gradle clean. On Linux from /proc: asking starts no process, and names
// longer than the kernel's 15-character short name are matched in full.
// Elsewhere the system's ps answers. What cannot be read counts as not
// running.
namespace vorn::RunningProcesses {

// Whether a process goes by exactly `name` (a plain name, as written: "Foo
// (Beta)" or "My.App"): the file name of its executable, the last component
// of its argv[0], or its kernel short name when that is not cut short.
bool anyNamed(std::string_view name);

// Whether the arguments of a process, joined with spaces, hold
// `pathFragment` as a plain substring; false for an empty fragment.
bool anyWithArguments(std::string_view pathFragment);

}  // namespace vorn::RunningProcesses
