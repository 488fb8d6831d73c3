#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <span>
#include <string_view>

namespace vorn::ImageTable {

// One image the screens use, named by its symbol name ("gearshape", and each
// family's icon name): the icon-theme name that stands for it, when the
// freedesktop themes have one, and the program's own drawing.
struct Entry {
  std::string_view symbol;
  std::string_view themeName;  // empty: the own drawing always serves
};

// Every entry, each symbol once.
std::span<const Entry> entries();

// The entry of a symbol; nothing for an unknown symbol.
const Entry* find(std::string_view symbol);

// The resource path of the program's own drawing of a symbol (":/vorn/icons/<symbol>.svg").
QString resourcePath(std::string_view symbol);

// Makes theme look-ups work outside a desktop session: adds the XDG icon
// folders to the search path and, when no theme is set (no platform theme,
// the offscreen platform), uses "hicolor" with "Adwaita" as the fallback.
// Call once after the application object exists.
void configureThemeLookup();

// The symbol's image in one colour: the theme's icon when the current theme
// has one by exactly that name, otherwise the own drawing; unknown symbols
// give a null icon. Disabled-mode pixmaps are the same shape, faded.
QIcon icon(std::string_view symbol, const QColor& color);

// Whether the theme, not the own drawing, serves the symbol.
bool servedByTheme(std::string_view symbol);

// A square pixmap of the coloured image, side in device-independent pixels.
QPixmap pixmap(std::string_view symbol, int side, const QColor& color, qreal devicePixelRatio = 1.0);

// The tray icon: the theme's full-colour "user-trash" when there is one,
// otherwise the own trash drawing in a neutral grey that shows on light and
// dark panels.
QIcon trayIcon();

}  // namespace vorn::ImageTable
