#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "history/history_store.hpp"

namespace {

namespace fs = std::filesystem;

// One private folder for the whole process; each input replaces its content.
const fs::path& folder() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "vorn-history-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

void emptyFolder() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder(), ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

// Whatever bytes lie where the history is kept (random ones, or a real
// database with pages changed), opening it never crashes, and the store ends
// up working: a damaged file is set aside and a new database records a scan
// and reads it back.
VORN_FUZZ_TARGET(history_open) {
  emptyFolder();
  const fs::path file = folder() / "history.sqlite";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);

  const vorn::HistoryStore store(file);
  const auto at = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 80));
  (void)store.report(std::nullopt);
  (void)store.growthOf("pip-cache");
  const vorn::CleanTarget target("pip-cache", "pip cache", vorn::Family::devMisc,
                                 vorn::CleanKind::path({folder() / "pip"}), 4096, vorn::Reversibility::regenerable,
                                 vorn::RegenCost::redownload, vorn::Level::safe, "");
  // A damaged page may only show when a statement reaches it; the store sets
  // the file aside then, so within two rounds it has a sound database.
  bool works = false;
  for (int round = 0; round < 2 && !works; ++round) {
    works = !store.recordScan({target}, at) && store.lastScanBytes().has_value();
  }
  if (!works) __builtin_trap();
  (void)store.takeNotices();
  return 0;
}
