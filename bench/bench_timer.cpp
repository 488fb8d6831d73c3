// Times shell commands side by side and prints one table:
//
//   bench_timer --title "Sizer, T1" --runs 5 'vorn=sizer_driver T1 1' 'du=du -s -B1 T1'
//
// Every command runs through /bin/sh. After the warm-up runs (which fill the
// caches and are not counted), the commands take turns: round r starts with
// command r modulo their number, and the order of the others changes from round
// to round, so none always runs right after the same other command. A --prepare
// command runs, untimed, before every run of every command (to lay out a fresh
// copy of a tree, for instance). For each command the table shows the median
// and the range of the wall times, the median processor time (user and system,
// children included), the peak resident memory over all runs (the largest
// process in the command, as the kernel reports it for the waited-for child and
// its descendants), the answer it printed (the sum of the numbers that begin
// its output lines, such as the byte counts of du) and the first command's
// median as a fraction of this one's. With --disk, it also shows how many reads
// the block device holding that folder completed during each run (median), and
// at what rate: with cold caches, what the commands asked of the disk.
// --results appends one line per command to a file, for the summary.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

namespace {

struct Command {
  std::string label;
  std::string line;
  std::vector<double> wall;
  std::vector<double> cpu;
  std::vector<double> reads;  // completed by the disk during each run (with --disk)
  long peakKiB = 0;
  std::optional<std::int64_t> answer;
  std::string failure;
};

struct Run {
  double wall = 0;
  double cpu = 0;
  long peakKiB = 0;
  int status = 0;
  std::string out;
  std::string err;
};

std::string readAll(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// A file with no name that receives a child's output.
int scratchFile() {
  char name[] = "/tmp/bench_timer.XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd >= 0) ::unlink(name);
  return fd;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

Run runShell(const std::string& line) {
  Run run;
  const int out = scratchFile();
  const int err = scratchFile();
  if (out < 0 || err < 0) {
    run.status = -1;
    run.err = std::strerror(errno);
    return run;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, STDIN_FILENO);
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) < 0) {
    run.status = -1;
    run.err = std::strerror(errno);
  } else {
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readAll(out);
    run.err = readAll(err);
  }
  ::close(out);
  ::close(err);
  return run;
}

// The sum of the whole numbers that begin lines of the output, if any do.
std::optional<std::int64_t> answerOf(const std::string& out) {
  std::optional<std::int64_t> sum;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] < '0' || line[first] > '9') continue;
    const auto end = line.find_first_not_of("0123456789", first);
    // "1.5 s" or "12K" is not a byte count.
    if (end != std::string::npos && line[end] != ' ' && line[end] != '\t') continue;
    sum = sum.value_or(0) + std::strtoll(line.c_str() + first, nullptr, 10);
  }
  return sum;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string grouped(std::int64_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// The statistics file of the block device holding path: the partition's own
// where the path lies on one, which counts the reads of that partition.
std::string diskStatsOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  const std::string file = fmt::format("/sys/dev/block/{}:{}/stat", major(st.st_dev), minor(st.st_dev));
  return ::access(file.c_str(), R_OK) == 0 ? file : std::string();
}

// Reads the device completed so far: the first field of its statistics.
std::optional<double> readsSoFar(const std::string& statsFile) {
  std::ifstream in(statsFile);
  double reads = 0;
  if (!(in >> reads)) return std::nullopt;
  return reads;
}

std::string tail(const std::string& text, std::size_t most) {
  return text.size() <= most ? text : "..." + text.substr(text.size() - most);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Times shell commands side by side, taking turns, and prints a table."};
  std::string title;
  int runs = 5;
  int warmups = 1;
  std::string prepare;
  std::string results;
  std::string key;
  std::string disk;
  std::vector<std::string> specs;
  app.add_option("--title", title, "heading of the table");
  app.add_option("--runs", runs, "timed runs of each command")->check(CLI::Range(1, 1000));
  app.add_option("--warmup", warmups, "untimed runs of each command first")->check(CLI::Range(0, 100));
  app.add_option("--prepare", prepare, "shell command run, untimed, before every run");
  app.add_option("--results", results, "file to append the figures to");
  app.add_option("--key", key, "name of this table in the results file");
  app.add_option("--disk", disk, "count the reads of the disk holding this folder");
  app.add_option("commands", specs, "LABEL=COMMAND, the first is the one compared")->required();
  CLI11_PARSE(app, argc, argv);

  std::vector<Command> commands;
  for (const auto& spec : specs) {
    const auto eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "bench_timer: \"%s\" is not LABEL=COMMAND\n", spec.c_str());
      return 2;
    }
    commands.push_back({spec.substr(0, eq), spec.substr(eq + 1), {}, {}, {}, 0, std::nullopt, {}});
  }
  const std::string diskStats = disk.empty() ? std::string() : diskStatsOf(disk);
  if (!disk.empty() && diskStats.empty()) {
    std::fprintf(stderr, "bench_timer: no statistics for the disk holding %s; its reads are not counted\n",
                 disk.c_str());
  }

  const auto once = [&prepare, &diskStats](Command& c, bool counted) {
    if (!c.failure.empty()) return;
    if (!prepare.empty()) {
      const Run p = runShell(prepare);
      if (p.status != 0) {
        c.failure = fmt::format("prepare exited {}: {}", p.status, tail(p.err, 400));
        return;
      }
    }
    const auto readsBefore = diskStats.empty() ? std::nullopt : readsSoFar(diskStats);
    const Run r = runShell(c.line);
    const auto readsAfter = diskStats.empty() ? std::nullopt : readsSoFar(diskStats);
    if (r.status != 0) {
      c.failure = fmt::format("exited {}: {}", r.status, tail(r.err, 400));
      return;
    }
    c.peakKiB = std::max(c.peakKiB, r.peakKiB);
    c.answer = answerOf(r.out);
    if (!counted) return;
    c.wall.push_back(r.wall);
    c.cpu.push_back(r.cpu);
    if (readsBefore && readsAfter) c.reads.push_back(*readsAfter - *readsBefore);
  };
  for (int w = 0; w < warmups; ++w) {
    for (auto& c : commands) once(c, false);
  }
  // Round r runs command (r + p * stride) mod n at position p, the stride
  // taking in turn each value below n that shares no factor with n: every
  // command is first once in n rounds, and follows a different command from
  // round to round (with five commands, each of the other four once in four
  // rounds), so that none always runs right after the same other's work. A
  // long run on one core just before leaves the machine in another state than
  // a run on all of them.
  const std::size_t n = commands.size();
  std::vector<std::size_t> strides;
  for (std::size_t k = 1; k < n; ++k) {
    if (std::gcd(k, n) == 1) strides.push_back(k);
  }
  if (strides.empty()) strides.push_back(1);
  for (int r = 0; r < runs; ++r) {
    const auto round = static_cast<std::size_t>(r);
    const std::size_t stride = strides[round % strides.size()];
    for (std::size_t p = 0; p < n; ++p) once(commands[(round + p * stride) % n], true);
  }

  std::size_t width = 4;
  for (const auto& c : commands) width = std::max(width, c.label.size());
  if (!title.empty()) std::printf("\n%s (%d runs, %d warm-up)\n", title.c_str(), runs, warmups);
  const bool withReads = !diskStats.empty();
  std::printf("  %-*s  %9s  %17s  %8s  %10s  %17s  %s%s\n", static_cast<int>(width), "tool", "median s", "min-max s",
              "cpu s", "peak RSS", "answer", withReads ? "  disk reads    reads/s  " : "",
              commands.size() > 1 ? fmt::format("{}/this", commands[0].label).c_str() : "");
  const double reference = median(commands[0].wall);
  bool failed = false;
  std::ofstream file;
  if (!results.empty()) file.open(results, std::ios::app);
  for (const auto& c : commands) {
    if (!c.failure.empty()) {
      failed = true;
      std::printf("  %-*s  FAILED: %s\n", static_cast<int>(width), c.label.c_str(), c.failure.c_str());
      if (file) file << key << '\t' << c.label << "\tfailed\n";
      continue;
    }
    const double m = median(c.wall);
    const auto [lo, hi] = std::minmax_element(c.wall.begin(), c.wall.end());
    const std::string ratio =
        &c == &commands[0] || commands[0].wall.empty() || m <= 0 ? std::string() : fmt::format("{:.3f}", reference / m);
    // The median of the runs' own rates: a run that read more mostly also took longer.
    std::vector<double> rates;
    for (std::size_t i = 0; i < c.reads.size() && i < c.wall.size(); ++i) {
      if (c.wall[i] > 0) rates.push_back(c.reads[i] / c.wall[i]);
    }
    const std::string reads =
        !withReads        ? std::string()
        : c.reads.empty() ? fmt::format("  {:>10}  {:>9}  ", "-", "-")
                          : fmt::format("  {:>10}  {:>9}  ", grouped(static_cast<std::int64_t>(median(c.reads))),
                                        grouped(static_cast<std::int64_t>(median(rates))));
    std::printf("  %-*s  %9.3f  %8.3f-%-8.3f  %8.3f  %6.1f MiB  %17s  %s%s\n", static_cast<int>(width), c.label.c_str(),
                m, *lo, *hi, median(c.cpu), static_cast<double>(c.peakKiB) / 1024.0,
                c.answer ? grouped(*c.answer).c_str() : "-", reads.c_str(), ratio.c_str());
    if (file) {
      file << fmt::format("{}\t{}\t{:.6f}\t{:.6f}\t{:.6f}\t{}\t{:.6f}\n", key, c.label, m, *lo, *hi, c.peakKiB,
                          median(c.cpu));
    }
  }
  std::fflush(stdout);
  return failed ? 1 : 0;
}
