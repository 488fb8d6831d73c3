#include "signal_stop.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <stdexcept>

namespace vorn::cli {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: lock-free atomics only.
std::atomic<CleanControl*> gControl{nullptr};
std::atomic<int> gSignal{0};
std::array<struct sigaction, kSignals.size()> gPrevious{};

static_assert(std::atomic<CleanControl*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void onSignal(int number) {
  int expected = 0;
  if (gSignal.compare_exchange_strong(expected, number)) {
    if (CleanControl* control = gControl.load()) control->requestStop();
    return;
  }
  // The second: end now, as the signal's default would.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  ::raise(number);
}

}  // namespace

SignalStop::SignalStop(CleanControl& control) {
  CleanControl* none = nullptr;
  if (!gControl.compare_exchange_strong(none, &control)) throw std::logic_error("only one SignalStop at a time");
  gSignal = 0;
  struct sigaction action {};
  action.sa_handler = onSignal;
  ::sigemptyset(&action.sa_mask);
  // Not SA_RESTART: a read waiting for a terminal should come back and see the stop.
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &gPrevious[i]);
}

SignalStop::~SignalStop() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  gControl = nullptr;
}

int SignalStop::signal() const { return gSignal.load(); }

int SignalStop::exitStatus() const {
  const int number = signal();
  return number == 0 ? 0 : 128 + number;
}

}  // namespace vorn::cli
