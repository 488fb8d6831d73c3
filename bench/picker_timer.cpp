// Times the picker as a person meets it: `vorn interactive` on a new
// pseudo-terminal of 80 x 24, from the start of the process to the first
// screen (the title written) and to the last row of the first list (its
// status line saying how many targets were found), with the process's peak
// resident memory by then. Runs it RUNS times, quitting each with q.
//
//   picker_timer RUNS VORN   (the environment is passed on: HOME, TMPDIR...)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double firstMs = -1;
  double lastMs = -1;
  long peakKiB = 0;
};

long peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

Run once(const char* vorn) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::execl(vorn, vorn, "interactive", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Run run;
  std::string seen;
  const auto deadline = start + std::chrono::minutes(10);
  while (run.lastMs < 0 && Clock::now() < deadline) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (run.firstMs < 0 && seen.find("VORN") != std::string::npos) run.firstMs = ms;
    // The status line once the scan has ended: "12 targets, 3.40 GB".
    if (run.firstMs >= 0 && seen.find(" targets, ", seen.find("VORN")) != std::string::npos) run.lastMs = ms;
  }
  run.peakKiB = peakResidentKiB(pid);
  (void)!::write(master, "q", 1);
  int status = 0;
  for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    char buffer[4096];
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 10) > 0) (void)!::read(master, buffer, sizeof buffer);
  }
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(master);
  return run;
}

double median(std::vector<double> v) {
  std::ranges::sort(v);
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picker_timer RUNS VORN\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::vector<double> first;
  std::vector<double> last;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    const Run r = once(argv[2]);
    if (r.firstMs < 0 || r.lastMs < 0) {
      std::fprintf(stderr, "picker_timer: run %d never showed its %s\n", i + 1, r.firstMs < 0 ? "screen" : "last row");
      return 1;
    }
    first.push_back(r.firstMs);
    last.push_back(r.lastMs);
    peak = std::max(peak, r.peakKiB);
  }
  std::printf("first-screen-ms\t%.1f\t%.1f\t%.1f\n", median(first), *std::ranges::min_element(first),
              *std::ranges::max_element(first));
  std::printf("last-row-ms\t%.1f\t%.1f\t%.1f\n", median(last), *std::ranges::min_element(last),
              *std::ranges::max_element(last));
  std::printf("peak-rss-kib\t%ld\n", peak);
  return 0;
}
