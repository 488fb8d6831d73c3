// A clean stopped by a signal, through a pipe and on a terminal: the report of
// what was done is complete, targets not reached are skipped as interrupted,
// the exit status tells the signal, and what was set aside is finished by the
// next run. A second signal ends the tool at once.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"
#include "cli/interrupted_run.hpp"
#include "journal/removal_journal.hpp"
#include "util/l10n.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(120);

// One run of the tool, started and then signalled as the test decides.
class RunningTool {
 public:
  enum class Streams { pipes, terminal };

  RunningTool(const FixtureHome& fixture, const std::vector<std::string>& args, Streams streams) {
    std::vector<std::string> argv{VORN_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp{"HOME=" + fixture.home().string(), "TMPDIR=" + fixture.tmpDir().string(),
                                  "PATH=" + fixture.bin().string(), "NO_COLOR=1"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) envp.push_back(std::string(name) + "=" + value);
    }
    std::vector<char*> a;
    std::vector<char*> e;
    for (auto& s : argv) a.push_back(s.data());
    for (auto& s : envp) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    if (streams == Streams::terminal) {
      winsize size{};
      size.ws_row = 50;
      size.ws_col = 200;
      pid_ = ::forkpty(&out_, nullptr, nullptr, &size);
      if (pid_ == 0) {
        ::execve(a[0], a.data(), e.data());
        ::_exit(127);
      }
      return;
    }
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int devNull = ::open("/dev/null", O_RDONLY);
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(outPipe[1], STDOUT_FILENO);
      ::dup2(errPipe[1], STDERR_FILENO);
      ::execve(a[0], a.data(), e.data());
      ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
  }

  ~RunningTool() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  bool started() const { return pid_ > 0; }
  void signal(int number) const { ::kill(pid_, number); }

  // Reads what has come so far, for at most a moment.
  void read(int waitMs = 1) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, err_ >= 0 ? 2 : 1, waitMs) <= 0) return;
    char buffer[8192];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Reads until cond holds; false when the tool ended or patience ran out first.
  template <class Cond>
  bool readUntil(Cond cond) {
    const auto deadline = Clock::now() + kPatience;
    while (!cond() && Clock::now() < deadline) {
      read();
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        status_ = status;
        for (int i = 0; i < 10; ++i) read();
        return cond();
      }
    }
    return cond();
  }

  // The raw wait status, after reading everything that is left.
  int finish() {
    const auto deadline = Clock::now() + kPatience;
    while (!waited_ && Clock::now() < deadline) {
      read(10);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        status_ = status;
      }
    }
    if (!waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      waited_ = true;
    }
    for (int i = 0; i < 50; ++i) read(2);
    return status_;
  }

  std::string out;  // standard output (with a terminal: everything the terminal showed)
  std::string err;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool waited_ = false;
  int status_ = -1;
};

int exitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(InterruptedClean, AFirstSignalStopsAtTheNextItemAndReportsEverything) {
  const struct {
    int signal;
    RunningTool::Streams streams;
    int status;
  } cases[] = {
      {SIGINT, RunningTool::Streams::pipes, 130},     {SIGTERM, RunningTool::Streams::pipes, 143},
      {SIGHUP, RunningTool::Streams::pipes, 129},     {SIGINT, RunningTool::Streams::terminal, 130},
      {SIGTERM, RunningTool::Streams::terminal, 143},
  };
  const std::string interrupted = L10n::t("exec.skip.interrupted");
  for (const auto& c : cases) {
    const bool terminal = c.streams == RunningTool::Streams::terminal;
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (terminal ? " on a terminal" : " through a pipe"));
    const FixtureHome fixture;
    fillForSlowRemoval(fixture);
    const std::vector<std::string> args =
        terminal ? std::vector<std::string>{"clean", "--yes", "--ids", kSlowRemovalIds}
                 : std::vector<std::string>{"clean", "--yes", "--ids", kSlowRemovalIds, "--json"};
    RunningTool tool(fixture, args, c.streams);
    ASSERT_TRUE(tool.started());
    // The signal comes while the first target's item is set aside: on a
    // terminal once the progress line shows it, through a pipe once the
    // journal lists it.
    const bool caught = terminal ? tool.readUntil([&] { return tool.out.find("Removing ") != std::string::npos; })
                                 : tool.readUntil([&] { return fs::exists(removalJournalOf(fixture)); });
    ASSERT_TRUE(caught) << tool.out << tool.err;
    tool.signal(c.signal);
    const int status = tool.finish();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(exitStatusOf(status), c.status) << tool.out << tool.err;

    std::size_t notReached = 0;
    if (terminal) {
      EXPECT_NE(tool.out.find("Freed "), std::string::npos) << tool.out;
      EXPECT_NE(tool.out.find("Interrupted by"), std::string::npos) << tool.out;
      EXPECT_NE(tool.out.find(interrupted), std::string::npos) << tool.out;
    } else {
      const json report = json::parse(tool.out);  // complete and parseable
      for (const auto& s : report["skipped"]) notReached += s["reason"] == interrupted ? 1 : 0;
      // The second and third targets were not reached (the first one went, whole or in part).
      EXPECT_EQ(notReached, 2u) << tool.out;
      EXPECT_EQ(report["deleted"].size() + report["partial"].size(), 1u) << tool.out;
      EXPECT_NE(tool.err.find("interrupted"), std::string::npos) << tool.err;
    }
    // Whatever was set aside is finished by the next run.
    expectTheNextRunFinishes(fixture);
  }
}

TEST(InterruptedClean, ASecondSignalEndsTheToolAtOnceAndTheJournalHoldsTogether) {
  const FixtureHome fixture;
  fillForSlowRemoval(fixture);
  RunningTool tool(fixture, {"clean", "--yes", "--ids", kSlowRemovalIds, "--json"}, RunningTool::Streams::pipes);
  ASSERT_TRUE(tool.started());
  ASSERT_TRUE(tool.readUntil([&] { return fs::exists(removalJournalOf(fixture)); }));
  // Two kinds, so that the second is not merged into the first while pending.
  tool.signal(SIGINT);
  tool.signal(SIGTERM);
  const int status = tool.finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << exitStatusOf(status);
  EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT) << WTERMSIG(status);
  EXPECT_TRUE(tool.out.empty()) << tool.out;  // ended at once: no report
  // Cut short in the middle of an item, or just before its rename: the journal holds it.
  EXPECT_TRUE(fs::exists(removalJournalOf(fixture)));
  expectTheNextRunFinishes(fixture);
}

// The tombstones in the folders that hold the three targets.
std::vector<fs::path> tombstonesOf(const FixtureHome& fixture) {
  std::vector<fs::path> found;
  for (const fs::path& folder :
       {fixture.cargoRegistry().parent_path(), fixture.npmCache().parent_path(), fixture.home()}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (RemovalJournal::isTombstoneName(entry.path().filename().native())) found.push_back(entry.path());
    }
  }
  return found;
}

// Killed with SIGKILL while an item was set aside, the same command run
// again takes the target whose item that was as found, finishes the item and
// says so on a line of its own, and the history records that apart from the
// targets the run removed.
TEST(InterruptedClean, RunningTheKilledCommandAgainFinishesWhatItSetAside) {
  const std::vector<std::string> args{"clean", "--yes", "--ids", kSlowRemovalIds};
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 20) << "no kill landed while an item was set aside";
    const FixtureHome fixture;
    fillForSlowRemoval(fixture);
    {
      RunningTool tool(fixture, args, RunningTool::Streams::pipes);
      ASSERT_TRUE(tool.started());
      ASSERT_TRUE(tool.readUntil([&] { return !tombstonesOf(fixture).empty(); })) << tool.out << tool.err;
      tool.signal(SIGKILL);
      ASSERT_TRUE(WIFSIGNALED(tool.finish()));
    }
    if (tombstonesOf(fixture).empty()) continue;  // its removal ended before the kill
    const auto entries = RemovalJournal(removalJournalOf(fixture)).entries();
    ASSERT_EQ(entries.size(), 1u);
    const JournalEntry setAside = entries[0];
    ASSERT_FALSE(fs::exists(setAside.original));

    const CliRun again = fixture.runner().run(args);
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    // "Finished an interrupted removal: <its name>, " and then the bytes freed.
    const std::string line = L10n::t("report.finished", setAside.targetName, "\x01");
    EXPECT_NE(again.out.find(line.substr(0, line.find('\x01'))), std::string::npos) << again.out;
    EXPECT_TRUE(tombstonesOf(fixture).empty());
    EXPECT_FALSE(fs::exists(removalJournalOf(fixture)));
    EXPECT_FALSE(fs::exists(fixture.cargoRegistry()) || fs::exists(fixture.npmCache()) || fs::exists(fixture.konan()));

    const json history = json::parse(fixture.runner().run({"history", "--json"}).out);
    ASSERT_EQ(history["runs"].size(), 1u) << history.dump();  // the killed run recorded nothing
    const json& run = history["runs"][0];
    std::int64_t sum = 0;
    std::size_t finishedRecords = 0;
    for (const auto& t : run["targets"]) {
      sum += t["freedBytes"].get<std::int64_t>();
      EXPECT_NE(t["id"], setAside.targetId) << "folded into its own target: " << run.dump();
      if (t["id"] == "unfinished-removals") {
        ++finishedRecords;
        EXPECT_EQ(t["name"], L10n::t("report.finished.record", setAside.targetName));
        // Its bytes: what was left of it (nothing, when the kill came just before its folder went).
        EXPECT_EQ(t["outcome"], "deleted");
      }
    }
    EXPECT_EQ(finishedRecords, 1u) << run.dump();
    EXPECT_EQ(run["freedBytes"].get<std::int64_t>(), sum);
    EXPECT_EQ(run["targets"].size(), 3u) << run.dump();  // the finished item and the two targets still there
    return;
  }
}

}  // namespace
}  // namespace vorn::test
