#include "terminal.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "util/format.hpp"
#include "util/text.hpp"

namespace vorn::cli {

Terminal Terminal::detect() {
  Terminal t;
  t.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  t.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  t.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
  const char* term = std::getenv("TERM");
  t.colourAllowed = std::getenv("NO_COLOR") == nullptr && !(term != nullptr && std::string_view(term) == "dumb");
  return t;
}

void ProgressLine::show(std::string_view text) {
  if (!enabled_) return;
  std::lock_guard guard(lock_);
  // Carriage return and erase-to-end-of-line: the new text replaces the old
  // whatever their lengths.
  fmt::print(stderr, "\r{}\x1b[K", text);
  std::fflush(stderr);
  visible_ = true;
}

void ProgressLine::show(const ScanProgress& progress) {
  if (!enabled_) return;
  show(fmt::format("Scanning: {} of {} cleaners done, {} found", progress.finished, progress.total,
                   Format::bytes(progress.bytesFound)));
}

void ProgressLine::clear() {
  if (!enabled_) return;
  std::lock_guard guard(lock_);
  if (!visible_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  visible_ = false;
}

ScanProgressCallback ProgressLine::callback() {
  if (!enabled_) return {};
  return [this](const ScanProgress& progress) { show(progress); };
}

bool askYesNo(std::string_view question) {
  fmt::print(stderr, "{} [y/N] ", question);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) {
    std::fputc('\n', stderr);
    return false;
  }
  const std::string word = lowercaseUnicode(trimWhitespace(answer));
  return word == "y" || word == "yes";
}

}  // namespace vorn::cli
