#pragma once

#include <string>
#include <vector>

#include "screen_model.hpp"

namespace vorn::tui {

// How a piece of text is shown. Colour, where the terminal has it, only
// repeats what the words say.
enum class Paint { plain, bold, dim, safe, moderate, aggressive, warning };

struct Span {
  std::string text;
  Paint paint = Paint::plain;
};

// One screen line: its pieces, left to right, and whether it is the
// highlighted one (the cursor's row, the selected path).
struct Line {
  std::vector<Span> spans;
  bool highlight = false;
};

// A whole screen: exactly as many lines as the terminal has, none wider than
// its columns (counted in code points).
struct Frame {
  std::vector<Line> lines;
};

// Below this the screen shows one line saying the window is too small.
constexpr int kMinColumns = 60;
constexpr int kMinLines = 16;

// The screen line of the body's first row (below the title, the status and
// the column heading).
constexpr int kBodyTop = 3;

// The list rows (or page lines) a screen of `lines` lines has room for.
int bodyHeight(int lines);

// The screen for the model at this size. Text from the file system (names,
// ids, paths) is shown with its control characters escaped.
Frame layout(const ScreenModel& model, int columns, int lines);

// A line's text without its paints; for tests and the captured screen.
std::string plainText(const Line& line);
std::string plainText(const Frame& frame);

// Display width of UTF-8 text, counted in code points.
std::size_t textWidth(std::string_view text);

}  // namespace vorn::tui
