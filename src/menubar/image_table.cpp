#include "image_table.hpp"

#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QStandardPaths>
#include <array>

// Resources compiled into a static library register themselves only when
// something refers to them; this does, from outside any namespace as the
// macro requires.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace vorn::ImageTable {
namespace {

// Symbolic theme names only: they are single-colour like the own drawings, so
// both take the requested colour the same way. A symbol drawn as a filled
// circle has no theme name: the themes draw a bare mark ("−", "×", "✓") in its
// place, which reads as a different control.
constexpr std::array<Entry, 32> table{{
    {"arrow.down.circle.fill", ""},
    {"gearshape", "emblem-system-symbolic"},
    {"magnifyingglass", "system-search-symbolic"},
    {"hourglass", ""},
    {"sparkles", ""},
    {"checkmark.square.fill", "checkbox-checked-symbolic"},
    {"square", "checkbox-symbolic"},
    {"checkmark.circle.fill", ""},
    {"xmark.circle.fill", ""},
    {"folder", "folder-symbolic"},
    {"lock", "changes-prevent-symbolic"},
    {"terminal", "utilities-terminal-symbolic"},
    {"minus.circle.fill", ""},
    {"wand.and.stars", ""},
    {"trash", "user-trash-symbolic"},
    // The families' icons.
    {"hammer", ""},
    {"iphone", "phone-apple-iphone-symbolic"},
    {"shippingbox", "package-x-generic-symbolic"},
    {"bird", ""},
    {"cube", ""},
    {"cube.box", ""},
    {"wrench.and.screwdriver", "preferences-system-symbolic"},
    {"internaldrive", "drive-harddisk-symbolic"},
    {"shippingbox.fill", "package-x-generic-symbolic"},
    {"app.dashed", ""},
    {"cube.transparent", ""},
    {"atom", ""},
    {"globe", ""},
    {"cup.and.saucer", ""},
    {"gamecontroller", "input-gaming-symbolic"},
    {"curlybraces", ""},
    {"archivebox", ""},
}};

// Draws a source image in one colour: its alpha is kept, its colours replaced.
class TintedIconEngine : public QIconEngine {
 public:
  TintedIconEngine(QIcon source, QColor color) : source_(std::move(source)), color_(std::move(color)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, render(rect.size(), ratio, mode, state));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return render(size, 1.0, mode, state);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return render(size, scale, mode, state);
  }

  QIconEngine* clone() const override { return new TintedIconEngine(source_, color_); }

  QString key() const override { return QStringLiteral("vorn-tinted"); }

 private:
  QPixmap render(const QSize& size, qreal ratio, QIcon::Mode mode, QIcon::State state) const {
    const QSize device = size * ratio;
    QPixmap out(device);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The theme's symbolic icons come at 16 px; scaling a larger rendition
    // down keeps their edges sharp.
    const QPixmap shape = source_.pixmap(device, QIcon::Normal, state);
    p.drawPixmap(QRect(QPoint(0, 0), device), shape);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QColor c = color_;
    if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.35f);
    p.fillRect(out.rect(), c);
    p.end();
    out.setDevicePixelRatio(ratio);
    return out;
  }

  QIcon source_;
  QColor color_;
};

QStringList xdgIconFolders() {
  QStringList folders;
  folders << QDir::homePath() + QStringLiteral("/.icons");
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    folders << dir + QStringLiteral("/icons");
  }
  folders << QStringLiteral("/usr/local/share/icons") << QStringLiteral("/usr/share/icons");
  return folders;
}

QIcon sourceIcon(const Entry& entry) {
  if (!entry.themeName.empty()) {
    const QString name = QString::fromUtf8(entry.themeName.data(), static_cast<qsizetype>(entry.themeName.size()));
    // fromTheme alone would also accept a shorter name ("edit-find" for
    // "edit-find-x"), which can be a different picture; only an exact match counts.
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  }
  return QIcon(resourcePath(entry.symbol));
}

}  // namespace

std::span<const Entry> entries() { return table; }

const Entry* find(std::string_view symbol) {
  for (const Entry& e : table) {
    if (e.symbol == symbol) return &e;
  }
  return nullptr;
}

QString resourcePath(std::string_view symbol) {
  return QStringLiteral(":/vorn/icons/") + QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())) +
         QStringLiteral(".svg");
}

void configureThemeLookup() {
  initIconResources();
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& folder : xdgIconFolders()) {
    if (!paths.contains(folder)) paths << folder;
  }
  QIcon::setThemeSearchPaths(paths);
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
  if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor")) {
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  }
}

bool servedByTheme(std::string_view symbol) {
  const Entry* entry = find(symbol);
  return entry && !entry->themeName.empty() &&
         QIcon::hasThemeIcon(
             QString::fromUtf8(entry->themeName.data(), static_cast<qsizetype>(entry->themeName.size())));
}

QIcon icon(std::string_view symbol, const QColor& color) {
  const Entry* entry = find(symbol);
  if (!entry) return {};
  return QIcon(new TintedIconEngine(sourceIcon(*entry), color));
}

QPixmap pixmap(std::string_view symbol, int side, const QColor& color, qreal devicePixelRatio) {
  const Entry* entry = find(symbol);
  if (!entry) return {};
  TintedIconEngine engine(sourceIcon(*entry), color);
  return engine.scaledPixmap(QSize(side, side), QIcon::Normal, QIcon::Off, devicePixelRatio);
}

QIcon trayIcon() {
  if (QIcon::hasThemeIcon(QStringLiteral("user-trash"))) return QIcon::fromTheme(QStringLiteral("user-trash"));
  return icon("trash", QColor(0x8a, 0x8f, 0x98));
}

}  // namespace vorn::ImageTable
