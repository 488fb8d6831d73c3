#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::test {

// A program on a terminal as a person sees it: a tmux server of its own (its
// socket in a folder of the test's), one window of the given size running
// the program through a small shell script that records `stty -a` before and
// after, the program's process id and its exit status. The server is killed
// when this goes.
class TmuxPane {
 public:
  // Runs argv with exactly the variables of environment (TERM among them
  // when the test wants one) in folder.
  TmuxPane(const std::filesystem::path& folder, const std::map<std::string, std::string>& environment,
           const std::vector<std::string>& argv, int columns = 80, int rows = 24);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // What the window shows now, one line per row; with escapes, the
  // attributes and colours as escape sequences.
  std::string screen(bool escapes = false) const;
  // Waits until the screen satisfies done; false after the patience ran out.
  bool waitFor(const std::function<bool(const std::string&)>& done,
               std::chrono::milliseconds patience = std::chrono::seconds(60)) const;
  bool waitForText(std::string_view text, std::chrono::milliseconds patience = std::chrono::seconds(60)) const;
  // Keys by tmux's names (Up, Enter, Space, Escape, C-c, BSpace, PgDn...).
  void keys(const std::vector<std::string>& names) const;
  // Text typed as it is.
  void type(std::string_view text) const;
  void resize(int columns, int rows) const;
  // Closes the terminal: the server and its window go, as when a terminal
  // window is closed.
  void close();

  // The program's process id, once it has started.
  std::optional<pid_t> pid() const;
  // Its exit status once it has ended (waits at most patience).
  std::optional<int> exitStatus(std::chrono::milliseconds patience = std::chrono::seconds(60)) const;
  // `stty -a` before the program started and after it ended.
  std::string sttyBefore() const;
  std::string sttyAfter() const;

 private:
  std::vector<std::string> tmux(const std::vector<std::string>& args) const;
  std::string run(const std::vector<std::string>& args) const;

  std::filesystem::path folder_;
  std::filesystem::path socket_;
  bool open_ = false;
};

}  // namespace vorn::test
