#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::test {

// What one run of the tool left behind.
struct CliRun {
  int exitCode = -1;  // 128 + N when killed by signal N
  std::string out;
  std::string err;
};

// What a run on a pseudo-terminal showed: standard output and standard error
// both go to the terminal, so they arrive mixed, as a person would see them.
struct TerminalRun {
  int exitCode = -1;
  std::string screen;
  bool answered = false;  // the prompt appeared and the answer was typed
};

// Runs the built `vorn` with an environment of exactly HOME, TMPDIR, PATH and
// the given extra variables (plus the sanitizers' options of this process, so
// a fault in the tool fails the test).
class CliRunner {
 public:
  CliRunner(std::filesystem::path home, std::filesystem::path tmpDir, std::string path);

  // Adds NAME=value to the environment of later runs.
  void setVariable(std::string_view name, std::string_view value);

  // Standard input from /dev/null (no terminal); output and errors captured apart.
  CliRun run(const std::vector<std::string>& args) const;
  // The same with standard output opened for writing on outputFile (say
  // /dev/full); CliRun::out stays empty.
  CliRun runWithOutputTo(const std::vector<std::string>& args, const std::filesystem::path& outputFile) const;

  // All three streams on a new pseudo-terminal. Once `prompt` has appeared in
  // the output, types `answer` and Return. A run that is still going after a
  // generous grace period is killed, so a missing prompt fails instead of hanging.
  TerminalRun runOnTerminal(const std::vector<std::string>& args, std::string_view prompt = {},
                            std::string_view answer = {}) const;

 private:
  std::vector<std::string> environment() const;
  std::vector<std::string> variables_;
};

// Every entry below root with its kind and size ("d name", "f name 4096",
// "l name -> target", "o name" for anything else), sorted: two snapshots are equal when nothing changed.
// The tool's own state folder (.local/state/vorn, its history) is left out.
std::vector<std::string> snapshot(const std::filesystem::path& root);

// Whether text holds an ANSI colour or weight sequence (ESC [ ... m).
bool hasColour(std::string_view text);

}  // namespace vorn::test
