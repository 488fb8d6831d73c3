/*
 * Writes a shell script, starts it in a detached tmux session and then talks to it in two ways:
 * tmux commands over a private socket for the screen, keys and size, and small files in the folder
 * for the process id, terminal settings and exit status. The status file appears last, so its
 * existence means that the program has ended and the other records are complete.
 */
#include "cli/tmux_pane.hpp"

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/path_search.hpp"
#include "platform/process.hpp"
#include "util/text.hpp"

namespace vorn::test {
namespace fs = std::filesystem;
namespace {

// A file that does not exist reads as empty text, which pid() takes to mean that the program has
// not started yet.
std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TmuxPane::TmuxPane(const fs::path& folder, const std::map<std::string, std::string>& environment,
                   const std::vector<std::string>& argv, int columns, int rows)
    : folder_(folder), socket_(folder / "tmux.socket") {
  fs::create_directories(folder_);
  // The program's own process records its id, then becomes the program. The
  // tools are named by path: PATH is the test's.
  std::string program =
      "/bin/sh -c 'echo $$ > \"$0\"; shift; exec \"$@\"' " + singleQuoted((folder_ / "pid").string()) + " x";
  // Here $0 is the pid file and $1 the x that shift drops, so "$@" is argv alone. exec keeps the
  // process id just written.
  for (const auto& a : argv) program += " " + singleQuoted(a);
  // Ctrl-C reaches the whole foreground group, this script too: caught
  // (not ignored, which the program would inherit), so it goes on to record.
  std::string script =
      "trap : INT\n/bin/stty -a > " + singleQuoted((folder_ / "stty-before").string()) + "\n" + program + "\n";
  // Must directly follow the program, or $? would be another command's status. It goes to a
  // temporary name first.
  script += "echo $? > " + singleQuoted((folder_ / "status.tmp").string()) + "\n";
  script += "/bin/stty -a > " + singleQuoted((folder_ / "stty-after").string()) + "\n";
  // A rename within one folder happens in one step, so exitStatus() cannot read a half-written
  // number, and stty-after is already there.
  script += "/bin/mv " + singleQuoted((folder_ / "status.tmp").string()) + " " +
            singleQuoted((folder_ / "status").string()) + "\n";
  // Keeps the window open after the program ends, so its last screen can still be read.
  script += "exec /bin/sleep 600\n";
  std::ofstream(folder_ / "run.sh") << script;
  std::string command = "env -i";
  for (const auto& [name, value] : environment) command += " " + singleQuoted(name + "=" + value);
  // env -i clears these too, so the sanitizers' options are handed on by name.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) command += " " + singleQuoted(std::string(name) + "=" + value);
  }
  command += " /bin/sh " + singleQuoted((folder_ / "run.sh").string());
  // /dev/null as configuration keeps the user's own tmux settings out. The command is a single
  // string that a shell parses, hence the quoting.
  run({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-c",
       folder_.string(), command});
  // The window keeps the size given, whatever clients attach.
  run({"set-option", "-g", "window-size", "manual"});
  open_ = true;
}

TmuxPane::~TmuxPane() { close(); }

// Can be called more than once: the destructor calls it again after a test has closed the pane
// itself.
void TmuxPane::close() {
  if (!open_) return;
  open_ = false;
  run({"kill-server"});
}

std::vector<std::string> TmuxPane::tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> full{"-S", socket_.string()};
  full.insert(full.end(), args.begin(), args.end());
  return full;
}

// tmux is looked up once per process. Without it the result is empty text, the same as for a
// command that prints nothing.
std::string TmuxPane::run(const std::vector<std::string>& args) const {
  static const auto program = findExecutableOnPath("tmux");
  if (!program) return {};
  return runProcess(*program, tmux(args), StdStreams::captureOutput).output;
}

std::string TmuxPane::screen(bool escapes) const {
  std::vector<std::string> args{"capture-pane", "-p"};
  if (escapes) args.push_back("-e");
  return run(args);
}

bool TmuxPane::waitFor(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds patience) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done(screen())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last look after the deadline, so the condition is tested at least once even with no patience
  // at all.
  return done(screen());
}

bool TmuxPane::waitForText(std::string_view text, std::chrono::milliseconds patience) const {
  return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, patience);
}

void TmuxPane::keys(const std::vector<std::string>& names) const {
  for (const auto& name : names) run({"send-keys", name});
}

// With -l tmux takes the text literally, so "Enter" is typed as five letters and not pressed as a
// key.
void TmuxPane::type(std::string_view text) const { run({"send-keys", "-l", std::string(text)}); }

void TmuxPane::resize(int columns, int rows) const {
  run({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::optional<pid_t> TmuxPane::pid() const {
  const std::string text = readAll(folder_ / "pid");
  if (text.empty()) return std::nullopt;
  return static_cast<pid_t>(std::stol(text));
}

// Waits for the file itself and not for the process; nullopt means that the patience ran out
// first.
std::optional<int> TmuxPane::exitStatus(std::chrono::milliseconds patience) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!fs::exists(folder_ / "status")) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::stoi(readAll(folder_ / "status"));
}

std::string TmuxPane::sttyBefore() const { return readAll(folder_ / "stty-before"); }
// Complete once exitStatus() has returned a value; before that it may be empty.
std::string TmuxPane::sttyAfter() const { return readAll(folder_ / "stty-after"); }

}  // namespace vorn::test
