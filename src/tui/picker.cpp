#include "picker.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "curses_screen.hpp"
#include "screen_layout.hpp"
#include "service/domain_service.hpp"
#include "util/l10n.hpp"
#include "util/text.hpp"

namespace vorn::tui {
namespace {

constexpr std::array kStopSignals{SIGINT, SIGTERM, SIGHUP};
// While something changes by itself (a scan, a removal), the screen is drawn
// again this often; otherwise only when a key or a result comes.
constexpr int kBusyRedrawMs = 100;

// The exit status of a session ended by an unexpected failure.
constexpr int kFailed = 1;

// What an exception says (its what()); empty when even that cannot be
// copied, as when memory has run out.
std::string whatOf(const std::exception_ptr& failure) noexcept {
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      return e.what();
    }
  } catch (...) {
  }
  return {};
}

// The text a session ended by an exception leaves for the caller to print.
std::string failureText(const std::exception_ptr& failure) noexcept {
  try {
    return L10n::t("tui.error.failed", whatOf(failure));
  } catch (...) {
    return {};
  }
}

// What the signal handler may touch: lock-free atomics and a pipe.
std::atomic<int> gSignalPipe{-1};
std::atomic<CleanControl*> gControl{nullptr};

void onSignal(int number) {
  const int saved = errno;
  if (CleanControl* control = gControl.load()) control->requestStop();
  const auto byte = static_cast<unsigned char>(number);
  if (const int fd = gSignalPipe.load(); fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

// A pipe both ends of which close with it; the read end never blocks.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void poke() const { (void)!::write(write, "x", 1); }
  std::string drain() const {
    std::string out;
    char buffer[64];
    for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
};

// The stop signals go to the pipe while this lives; the handlers before are
// put back when it goes.
class SignalCatch {
 public:
  explicit SignalCatch(const Pipe& pipe) {
    gSignalPipe = pipe.write;
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) ::sigaction(kStopSignals[i], &action, &previous_[i]);
  }
  ~SignalCatch() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) ::sigaction(kStopSignals[i], &previous_[i], nullptr);
    gSignalPipe = -1;
    gControl = nullptr;
  }
  SignalCatch(const SignalCatch&) = delete;
  SignalCatch& operator=(const SignalCatch&) = delete;

 private:
  std::array<struct sigaction, kStopSignals.size()> previous_{};
};

// What the worker threads hand to the screen's thread.
struct Mailbox {
  struct ScanUpdate {
    Tab tab;
    std::vector<CleanTarget> targets;
    ScanState scan;
  };
  std::mutex lock;
  std::vector<ScanUpdate> scans;
  std::optional<ExecutionReport> removed;
  // Why the removal ended on an exception rather than with a report.
  std::optional<std::string> removalFailure;
  Pipe wake;
};

// The targets found so far by the cleaners that finished, de-duplicated
// against each other and largest first, as the final list will be.
std::vector<CleanTarget> soFar(const std::vector<CleanTarget>& found) {
  std::vector<CleanTarget> targets = Scanner::dedup(found);
  sortLargestFirst(targets);
  return targets;
}

void startScan(const PickerServices& services, const std::shared_ptr<Mailbox>& mailbox, Tab tab) {
  // Detached: a scan cannot be cut short, and quitting never waits for one.
  std::thread([&services, mailbox, tab] {
    std::vector<CleanTarget> found;
    const auto progress = [&](const ScanProgress& p) {
      if (p.latest) found.insert(found.end(), p.latest->begin(), p.latest->end());
      Mailbox::ScanUpdate update{tab, soFar(found), {true, false, p.finished, p.total, p.bytesFound}};
      const std::lock_guard guard(mailbox->lock);
      mailbox->scans.push_back(std::move(update));
      mailbox->wake.poke();
    };
    std::vector<CleanTarget> targets;
    try {
      targets = services.scan(tab, progress);
    } catch (...) {
      // A scan that fails shows what it found before.
      targets = soFar(found);
    }
    std::int64_t bytes = 0;
    for (const auto& t : targets) bytes += std::max<std::int64_t>(0, t.sizeBytes());
    Mailbox::ScanUpdate done{tab, std::move(targets), {false, true, 0, 0, bytes}};
    const std::lock_guard guard(mailbox->lock);
    mailbox->scans.push_back(std::move(done));
    mailbox->wake.poke();
  }).detach();
}

class Session {
 public:
  Session(const PickerServices& services, const PickerOptions& options, CursesScreen& screen)
      : services_(services), screen_(screen), model_(options.initial, options.dryRun) {
    model_.setRemovalRefusal(options.removalRefusal);
  }

  PickerExit run(const Pipe& signals) {
    for (const Tab t : kTabs) rescan(t);
    model_.setFreeSpace(services_.freeSpace());
    draw();
    while (!exit_) {
      // A terminal that has gone is left out: it would be ready at every turn.
      pollfd fds[3] = {
          {hungUp_ ? -1 : STDIN_FILENO, POLLIN, 0}, {mailbox_->wake.read, POLLIN, 0}, {signals.read, POLLIN, 0}};
      const bool busy = scanning() || model_.removing();
      const int ready = ::poll(fds, 3, busy ? kBusyRedrawMs : 1000);
      if (ready < 0 && errno != EINTR) break;
      if (fds[2].revents & POLLIN) {
        for (const char number : signals.drain()) onSignal(static_cast<unsigned char>(number));
      }
      if (fds[1].revents & POLLIN) {
        mailbox_->wake.drain();
        takeMail();
      }
      if (!hungUp_ && (fds[0].revents & (POLLHUP | POLLERR))) {
        // The terminal is gone: as a hang-up.
        hungUp_ = true;
        onSignal(SIGHUP);
      }
      if (!hungUp_) {
        for (const Key& key : screen_.readKeys()) onKey(key);
      }
      if (model_.removing()) model_.setRemovalProgress(control_->progress());
      if (!exit_) draw();
    }
    return {status_, {}, scanning()};
  }

  bool scanning() const {
    return std::ranges::any_of(kTabs, [&](Tab t) { return model_.scan(t).running; });
  }

  // Stops a removal still running and waits for it, so that its report is
  // recorded before the process ends.
  void finishRemoval() {
    if (!removal_.joinable()) return;
    control_->requestStop();
    removal_.join();
  }

 private:
  void rescan(Tab tab) {
    if (model_.scan(tab).running) return;
    ScanState state = model_.scan(tab);
    state.running = true;
    state.finished = 0;
    state.bytesFound = 0;
    model_.setScan(tab, state);
    startScan(services_, mailbox_, tab);
  }

  void draw() {
    model_.setBodyHeight(bodyHeight(screen_.lines()));
    screen_.draw(layout(model_, screen_.columns(), screen_.lines()));
  }

  void takeMail() {
    std::vector<Mailbox::ScanUpdate> scans;
    std::optional<ExecutionReport> removed;
    std::optional<std::string> failure;
    {
      const std::lock_guard guard(mailbox_->lock);
      scans.swap(mailbox_->scans);
      removed.swap(mailbox_->removed);
      failure.swap(mailbox_->removalFailure);
    }
    for (auto& update : scans) {
      // A scan's final list replaces what its updates showed.
      model_.setTargets(update.tab, std::move(update.targets));
      model_.setScan(update.tab, update.scan);
      if (!update.scan.running) model_.setFreeSpace(services_.freeSpace());
    }
    if (removed) {
      removal_.join();
      gControl = nullptr;
      // A run that threw left no report of what it did: claiming none would
      // say that nothing went, so the page says what is known instead.
      std::vector<std::string> lines = failure ? std::vector{L10n::t("tui.report.failed", *failure)}
                                               : reportPage(*removed, model_.confirming(), model_.dryRun());
      if (control_->stopRequested() && !failure) {
        lines.emplace_back();
        lines.push_back(L10n::t("tui.report.stopped"));
      }
      model_.showReport(std::move(lines));
      model_.setFreeSpace(services_.freeSpace());
      // The rows come from a fresh scan.
      rescan(removalTab_);
      if (quitAfterRemoval_) exit_ = true;
    }
  }

  void onSignal(int number) {
    // A closed terminal says so twice, by SIGHUP and by the hang-up of its
    // input: one stop.
    if (number == SIGHUP && hangUpTold_) return;
    if (number == SIGHUP) hangUpTold_ = true;
    if (model_.removing()) {
      // The handler asked the run to stop; a second signal ends the process now.
      if (++signalsWhileRemoving_ > 1) endNow(number);
      if (number != SIGINT) quit(128 + number);
      return;
    }
    quit(128 + number);
  }

  // Ends the process as the signal's default would, the terminal given back first.
  [[noreturn]] void endNow(int number) {
    screen_.close();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    ::raise(number);
    ::_exit(128 + number);
  }

  // Quits now, or once the removal has stopped.
  void quit(int status) {
    status_ = status;
    if (model_.removing()) {
      control_->requestStop();
      quitAfterRemoval_ = true;
      return;
    }
    exit_ = true;
  }

  void onKey(Key key) {
    if (key.code == Key::Code::click || key.code == Key::Code::wheelUp || key.code == Key::Code::wheelDown) {
      key.row -= kBodyTop;
      if (key.code == Key::Code::click && key.row < 0) return;
    }
    switch (model_.press(key)) {
      case Request::none:
        break;
      case Request::quit:
        quit(0);
        break;
      case Request::rescan:
        rescan(model_.tab());
        break;
      case Request::details:
        if (const CleanTarget* t = model_.current()) {
          std::vector<std::string> paths;
          if (t->kind().isPath()) {
            for (const auto& p : t->pathSizes()) paths.push_back(p.path.string());
          }
          DetailsPage page = detailsPage(*t, services_.details(model_.tab(), *t));
          model_.showDetails(std::move(page.lines), std::move(paths), page.firstPath);
        }
        break;
      case Request::openFolder: {
        const std::filesystem::path path = model_.selectedPath();
        const bool opened = services_.openFolder(path);
        model_.showMessage({L10n::t(opened ? "tui.open.done" : "tui.open.none"), "", escapeForTerminal(path.string())});
        break;
      }
      case Request::remove:
        startRemoval();
        break;
      case Request::stopRemoval:
        if (control_) control_->requestStop();
        break;
    }
  }

  void startRemoval() {
    control_ = std::make_unique<CleanControl>();
    gControl = control_.get();
    signalsWhileRemoving_ = 0;
    removalTab_ = model_.tab();
    std::vector<CleanTarget> chosen = model_.confirming();
    removal_ = std::thread([this, chosen = std::move(chosen), tab = removalTab_] {
      ExecutionReport report;
      std::optional<std::string> failure;
      try {
        report = services_.clean(tab, chosen, *control_);
      } catch (...) {
        // Whatever went wrong, the screen must leave the removing view.
        failure = whatOf(std::current_exception());
      }
      const std::lock_guard guard(mailbox_->lock);
      mailbox_->removed = std::move(report);
      mailbox_->removalFailure = std::move(failure);
      mailbox_->wake.poke();
    });
  }

  const PickerServices& services_;
  CursesScreen& screen_;
  ScreenModel model_;
  std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
  std::unique_ptr<CleanControl> control_;
  std::thread removal_;
  Tab removalTab_ = Tab::devCaches;
  int signalsWhileRemoving_ = 0;
  bool quitAfterRemoval_ = false;
  bool hungUp_ = false;
  bool hangUpTold_ = false;
  bool exit_ = false;
  int status_ = 0;
};

}  // namespace

PickerExit runPicker(const PickerServices& services, const PickerOptions& options) {
  const Pipe signals;
  // Caught before ncurses starts, which then leaves these signals to us.
  const SignalCatch caught(signals);
  std::string error;
  std::unique_ptr<CursesScreen> screen = CursesScreen::open(options.colour, error);
  if (!screen) return {2, error, false};
  Session session(services, options, *screen);
  PickerExit exit;
  try {
    exit = session.run(signals);
  } catch (...) {
    // The terminal first, then the removal, which may take a moment to stop.
    screen->close();
    exit = {kFailed, failureText(std::current_exception()), session.scanning()};
  }
  screen->close();
  session.finishRemoval();
  return exit;
}

}  // namespace vorn::tui
