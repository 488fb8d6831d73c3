#include "commands.hpp"

#include "clean_command.hpp"
#include "config_command.hpp"
#include "detect_command.hpp"
#include "history_command.hpp"
#include "interactive_command.hpp"
#include "scan_command.hpp"
#include "schedule_command.hpp"
#include "show_command.hpp"

namespace vorn::cli {
namespace {

constexpr Command kCommands[] = {
    {"scan", "Show what can be reclaimed, grouped by family", scanOptions, scanCommand},
    {"show", "Explain targets: their paths with sizes, why they were found and preselected, what would stop them",
     showOptions, showCommand},
    {"clean", "Remove the preselected targets, or those --ids names, after a confirmation", cleanOptions, cleanCommand},
    {"detect", "List the families of reclaimable data found on this machine", detectOptions, detectCommand},
    {"config",
     "Show where the configuration file is and what it holds, or change it: add-root, remove-root, exclude, "
     "include, set, enable, disable, reset",
     configOptions, configCommand},
    {"history", "Show past clean runs, what they freed and what grows back fastest", historyOptions, historyCommand},
    {"schedule", "Run a clean with a free-space goal daily or weekly: enable, disable, status", scheduleOptions,
     scheduleCommand},
    {"interactive", "Look, choose and remove on one full screen (also what 'vorn' alone starts on a terminal)",
     interactiveOptions, interactiveCommand, "i"},
};

}  // namespace

std::span<const Command> commands() { return kCommands; }

}  // namespace vorn::cli
