#include "removal_progress.hpp"

#include <chrono>

#include <fmt/format.h>

#include "util/format.hpp"

namespace vorn::cli {
namespace {

constexpr auto kEvery = std::chrono::milliseconds(250);
constexpr auto kFirst = std::chrono::milliseconds(20);

}  // namespace

RemovalProgress::RemovalProgress(const CleanControl& control, bool enabled) : control_(control), line_(enabled) {
  if (!enabled) return;
  thread_ = std::thread([this] {
    std::unique_lock lock(lock_);
    // Shown as soon as the first target begins, then a few times a second.
    bool shown = false;
    while (!wake_.wait_for(lock, shown ? kEvery : kFirst, [this] { return done_; })) {
      const CleanProgress progress = control_.progress();
      if (progress.count == 0) continue;
      line_.show(line(progress, control_.stopRequested()));
      shown = true;
    }
  });
}

RemovalProgress::~RemovalProgress() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(lock_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
}

std::string RemovalProgress::line(const CleanProgress& progress, bool stopping) {
  return fmt::format("{} {} ({} of {}), {} freed", stopping ? "Stopping after" : "Removing", progress.targetName,
                     progress.index, progress.count, Format::bytes(progress.freedBytes));
}

}  // namespace vorn::cli
