#include "platform/directory_sizer.hpp"

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "platform/walker_pool.hpp"

namespace vorn::DirectorySizer {

namespace {

// What can be told of path without walking it: the measurement itself, or
// the folder to walk (absolute) and its identity.
struct Folder {
  std::filesystem::path path;
  FolderIdentity identity;
};
std::variant<Measurement, Folder> look(const std::filesystem::path& path) {
  // The existence and folder test follows a link at the path itself; only
  // links inside the tree are left unfollowed.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Measurement{};
  if (!S_ISDIR(st.st_mode)) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) return Measurement{};
    // Its other links keep its blocks in use.
    if (!S_ISDIR(own.st_mode) && own.st_nlink > 1)
      return Measurement{0, false, static_cast<std::int64_t>(own.st_blocks) * 512};
    return Measurement{static_cast<std::int64_t>(own.st_blocks) * 512, false};
  }
  // Walkers open the folder by path, so a relative one is fixed against the
  // working folder of this moment.
  std::error_code ec;
  auto folder = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
  if (ec) return Measurement{0, true};
  return Folder{std::move(folder), {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

Measurement measurementOf(const WalkerPool::Total& total) { return {total.bytes, total.hadErrors, total.sharedBytes}; }

}  // namespace

Measurement measure(const std::filesystem::path& path) {
  auto seen = look(path);
  if (const auto* known = std::get_if<Measurement>(&seen)) return *known;
  const auto& folder = std::get<Folder>(seen);
  return measurementOf(WalkerPool::shared().sumBelow(folder.path, folder.identity));
}

// Each ticket holds its measurement, or the index of its folder in the pool's batch.
struct Batch::State {
  explicit State(std::size_t most) : mostAtOnce(most) {}
  const std::size_t mostAtOnce;
  std::mutex lock;
  // Made with the first folder: a batch of nothing but missing paths and
  // files never starts the walkers.
  std::optional<WalkerPool::Batch> walks;
  std::vector<std::variant<Measurement, std::size_t>> byTicket;
};

Batch::Batch(std::size_t mostAtOnce) : state_(std::make_unique<State>(mostAtOnce)) {}

Batch::~Batch() = default;

std::size_t Batch::add(const std::filesystem::path& path) {
  auto seen = look(path);
  const std::lock_guard guard(state_->lock);
  if (auto* known = std::get_if<Measurement>(&seen)) {
    state_->byTicket.emplace_back(*known);
  } else {
    const auto& folder = std::get<Folder>(seen);
    if (!state_->walks) state_->walks.emplace(WalkerPool::shared(), state_->mostAtOnce);
    state_->byTicket.emplace_back(state_->walks->add(folder.path, folder.identity));
  }
  return state_->byTicket.size() - 1;
}

std::vector<Measurement> Batch::results() {
  WalkerPool::Batch* walks = nullptr;
  {
    const std::lock_guard guard(state_->lock);
    if (state_->walks) walks = &*state_->walks;
  }
  const auto totals = walks != nullptr ? walks->wait() : std::vector<WalkerPool::Total>();
  const std::lock_guard guard(state_->lock);
  std::vector<Measurement> out;
  out.reserve(state_->byTicket.size());
  for (const auto& entry : state_->byTicket) {
    const auto* walked = std::get_if<std::size_t>(&entry);
    out.push_back(walked != nullptr ? measurementOf(totals[*walked]) : std::get<Measurement>(entry));
  }
  return out;
}

}  // namespace vorn::DirectorySizer
