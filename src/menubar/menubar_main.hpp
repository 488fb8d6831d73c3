#pragma once

namespace vorn {

// The tray application's whole life: the application object, the updater,
// the shell and the event loop (or one screenshot and out). Returns the
// process's exit status.
int runMenuBar(int argc, char** argv);

}  // namespace vorn
