#include "curses_screen.hpp"

#include <unistd.h>

#include <langinfo.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <curses.h>
#include <term.h>
// term.h names every terminfo capability as a macro; these are words here.
#undef columns
#undef lines
#undef tab

#include "util/l10n.hpp"

namespace vorn::tui {
namespace {

enum Pair : short { kSafe = 1, kModerate, kAggressive, kWarning };

attr_t attributes(Paint paint, bool colour) {
  const auto pair = [&](short p) { return colour ? static_cast<attr_t>(COLOR_PAIR(p)) : attr_t{0}; };
  switch (paint) {
    case Paint::plain:
      return A_NORMAL;
    case Paint::bold:
      return A_BOLD;
    case Paint::dim:
      return A_DIM;
    case Paint::safe:
      return pair(kSafe);
    case Paint::moderate:
      return pair(kModerate);
    case Paint::aggressive:
      return pair(kAggressive) | A_BOLD;
    case Paint::warning:
      return pair(kWarning) | A_BOLD;
  }
  return A_NORMAL;
}

// Whether TERM names a terminal that can be driven as a full screen: one
// terminfo knows, with cursor addressing. Looked up before ncurses takes the
// terminal, so that a refusal leaves it untouched.
bool drivable(std::string& error) {
  const char* term = std::getenv("TERM");
  const std::string name = term != nullptr ? term : "";
  int status = 0;
  if (name.empty() || setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) {
    error = L10n::t("tui.error.unknownTerminal", name.c_str());
    return false;
  }
  const char* address = tigetstr("cup");
  const bool ok = address != nullptr && address != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!ok) error = L10n::t("tui.error.dumbTerminal", name.c_str());
  return ok;
}

// ncurses writes UTF-8 only in a UTF-8 locale; where the user's is another
// (the C locale of a bare container), the character type of C.UTF-8 serves.
void useUtf8() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

std::unique_ptr<CursesScreen> CursesScreen::open(bool colour, std::string& error) {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    error = L10n::t("tui.error.noTerminal");
    return nullptr;
  }
  if (!drivable(error)) return nullptr;
  useUtf8();
  std::unique_ptr<CursesScreen> s(new CursesScreen());
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    error = L10n::t("tui.error.unknownTerminal", std::getenv("TERM"));
    return nullptr;
  }
  set_term(screen);
  s->screen_ = screen;
  s->open_ = true;
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  // Escape alone answers at once, unless the user's ESCDELAY (which ncurses
  // reads) asks for longer, as on a slow link where sequences arrive apart.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  curs_set(0);
  mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
  mouseinterval(0);
  if (colour && has_colors() && start_color() == OK) {
    use_default_colors();
    init_pair(kSafe, COLOR_GREEN, -1);
    init_pair(kModerate, COLOR_YELLOW, -1);
    init_pair(kAggressive, COLOR_RED, -1);
    init_pair(kWarning, COLOR_RED, -1);
    s->colour_ = true;
  }
  return s;
}

CursesScreen::~CursesScreen() { close(); }

void CursesScreen::close() {
  if (!open_) return;
  open_ = false;
  mousemask(0, nullptr);
  curs_set(1);
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
}

int CursesScreen::columns() const { return COLS; }
int CursesScreen::lines() const { return LINES; }

void CursesScreen::draw(const Frame& frame) {
  erase();
  for (std::size_t y = 0; y < frame.lines.size() && static_cast<int>(y) < LINES; ++y) {
    const Line& line = frame.lines[y];
    move(static_cast<int>(y), 0);
    const attr_t extra = line.highlight ? A_REVERSE : attr_t{0};
    int x = 0;
    for (const Span& span : line.spans) {
      attrset(attributes(span.paint, colour_) | extra);
      // The layout keeps every line within the columns. Writing the last
      // column of the last line reports an error (the cursor cannot move on)
      // but shows the character, since the screen does not scroll.
      addstr(span.text.c_str());
      x += static_cast<int>(textWidth(span.text));
    }
    if (line.highlight) {
      attrset(A_REVERSE);
      for (; x < COLS; ++x) addch(' ');
    }
  }
  attrset(A_NORMAL);
  refresh();
}

std::vector<Key> CursesScreen::readKeys() {
  std::vector<Key> keys;
  using C = Key::Code;
  for (;;) {
    wint_t c = 0;
    const int kind = get_wch(&c);
    if (kind == ERR) break;
    if (kind == KEY_CODE_YES) {
      switch (c) {
        case KEY_UP:
          keys.push_back(Key::of(C::up));
          break;
        case KEY_DOWN:
          keys.push_back(Key::of(C::down));
          break;
        case KEY_LEFT:
          keys.push_back(Key::of(C::left));
          break;
        case KEY_RIGHT:
          keys.push_back(Key::of(C::right));
          break;
        case KEY_PPAGE:
          keys.push_back(Key::of(C::pageUp));
          break;
        case KEY_NPAGE:
          keys.push_back(Key::of(C::pageDown));
          break;
        case KEY_HOME:
          keys.push_back(Key::of(C::home));
          break;
        case KEY_END:
          keys.push_back(Key::of(C::end));
          break;
        case KEY_ENTER:
          keys.push_back(Key::of(C::enter));
          break;
        case KEY_BACKSPACE:
          keys.push_back(Key::of(C::backspace));
          break;
        case KEY_DC:
          keys.push_back(Key::of(C::deleteKey));
          break;
        case KEY_BTAB:
          keys.push_back(Key::of(C::tab));
          break;
        case KEY_RESIZE:
          resized_ = true;
          break;
        case KEY_MOUSE: {
          MEVENT event{};
          if (getmouse(&event) != OK) break;
          if (event.bstate & BUTTON4_PRESSED) {
            keys.push_back({C::wheelUp, 0, event.y});
          } else if (event.bstate & BUTTON5_PRESSED) {
            keys.push_back({C::wheelDown, 0, event.y});
          } else if (event.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED)) {
            keys.push_back({C::click, 0, event.y});
          }
          break;
        }
        default:
          break;
      }
      continue;
    }
    switch (c) {
      case L'\r':
      case L'\n':
        keys.push_back(Key::of(C::enter));
        break;
      case 27:
        keys.push_back(Key::of(C::escape));
        break;
      case L'\t':
        keys.push_back(Key::of(C::tab));
        break;
      case 127:
      case 8:
        keys.push_back(Key::of(C::backspace));
        break;
      case 3:
        keys.push_back(Key::of(C::interrupt));
        break;
      default:
        keys.push_back(Key::of(static_cast<char32_t>(c)));
        break;
    }
  }
  return keys;
}

bool CursesScreen::resized() {
  const bool was = resized_;
  resized_ = false;
  return was;
}

}  // namespace vorn::tui
