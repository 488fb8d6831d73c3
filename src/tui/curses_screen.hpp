#pragma once

#include <memory>
#include <string>
#include <vector>

#include "screen_layout.hpp"
#include "screen_model.hpp"

namespace vorn::tui {

// The terminal, driven through ncurses (wide characters): full screen, keys
// one at a time without echo, the cursor hidden, mouse clicks and the wheel
// where the terminal reports them. Only the thread that opened it may use it.
// The terminal is given back as it was when this goes, whatever the way out.
class CursesScreen {
 public:
  // Nothing, with the reason in error, when standard input and output are
  // not both terminals, or the terminal (TERM) is one ncurses cannot drive
  // as a full screen (unknown, or "dumb": no cursor addressing). colour asks
  // for colour, which is used only where the terminal has it.
  static std::unique_ptr<CursesScreen> open(bool colour, std::string& error);
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  int columns() const;
  int lines() const;
  bool hasColour() const { return colour_; }

  // Draws the frame, sending only what changed since the last one.
  void draw(const Frame& frame);
  // Every key that has arrived, without waiting. A changed window size is
  // noted (resized()) and reported as no key.
  std::vector<Key> readKeys();
  // Whether the window changed size since the last call.
  bool resized();
  // Gives the terminal back now (the destructor then does nothing).
  void close();

 private:
  CursesScreen() = default;

  void* screen_ = nullptr;  // SCREEN*
  bool colour_ = false;
  bool resized_ = false;
  bool open_ = false;
};

}  // namespace vorn::tui
