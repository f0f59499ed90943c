#include "AppTheme.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace AppTheme {

namespace {

bool s_isDark = true;

// The light theme draws every glyph in this one colour, keeping each pixel's alpha.
constexpr QColor lightGlyphColor(51, 51, 51);

qreal iconDevicePixelRatio()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Icons are rendered at no less than twice their logical size, so they stay crisp when a
// style scales them or the window moves to a denser screen.
qreal iconRenderRatio()
{
    return qMax(iconDevicePixelRatio(), 2.0);
}

QPixmap renderedPixmap(const QIcon &source, int size, qreal ratio)
{
    const int pixels = qRound(size * ratio);
    if (pixels <= 0)
        return {};
    return source.pixmap(QSize(pixels, pixels), 1.0);
}

QPixmap themedPixmapAt(const QIcon &source, int size)
{
    const qreal ratio = iconRenderRatio();
    const QPixmap rendered = renderedPixmap(source, size, ratio);
    if (rendered.isNull())
        return {};
    const int pixels = qRound(size * ratio);
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, rendered);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), lightGlyphColor);
    painter.end();
    result.setDevicePixelRatio(ratio);
    return result;
}

// Icons already made, by how they were asked for: rendering an SVG costs more than building
// the widget that shows it, and every tab builds the same toolbar. GUI thread only, as pixmaps.
QIcon cachedIcon(QChar kind, const QString &resourcePath, int size,
                 QIcon (*make)(const QString &, int))
{
    static QHash<QString, QIcon> made;
    const QString key = QString(kind) + (s_isDark ? u'd' : u'l') + QString::number(size) + u'@' +
                        QString::number(iconRenderRatio()) + u'|' + resourcePath;
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    const QIcon icon = make(resourcePath, size);
    made.insert(key, icon);
    return icon;
}

QIcon makeThemedIcon(const QString &resourcePath, int size)
{
    const QIcon source(resourcePath);
    if (s_isDark)
        return source;

    QList<int> sizes{12, 14, 16, 18, 20, 24, 32};
    if (size > 0 && !sizes.contains(size))
        sizes.append(size);

    QIcon icon;
    for (const int each : std::as_const(sizes)) {
        const QPixmap pixmap = themedPixmapAt(source, each);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
    return icon.isNull() ? source : icon;
}

QIcon makeColoredIcon(const QString &resourcePath, int size)
{
    const QIcon source(resourcePath);
    const qreal ratio = iconRenderRatio();
    QPixmap pixmap = renderedPixmap(source, size, ratio);
    if (pixmap.isNull())
        return source;
    pixmap.setDevicePixelRatio(ratio);

    // One pixmap for every mode, so that Qt never greys or tints it.
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled})
        icon.addPixmap(pixmap, mode, QIcon::Off);
    return icon;
}

} // namespace

ThemeColor::operator QString() const
{
    return QString::fromLatin1(s_isDark ? dark : light);
}

void setDark(bool dark)
{
    s_isDark = dark;
}

bool isDark()
{
    return s_isDark;
}

QIcon themedIcon(const QString &resourcePath, int size)
{
    return cachedIcon(u't', resourcePath, size, makeThemedIcon);
}

QIcon coloredIcon(const QString &resourcePath, int size)
{
    return cachedIcon(u'c', resourcePath, size, makeColoredIcon);
}

QPixmap rotatedPixmap(const QPixmap &picture, int degrees)
{
    const QSizeF size = picture.size();
    QPixmap frame(picture.size());
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(size.width() / 2, size.height() / 2);
    painter.rotate(degrees);
    painter.translate(-size.width() / 2, -size.height() / 2);
    painter.drawPixmap(0, 0, picture);
    painter.end();
    return frame;
}

QString menuChevronResource()
{
    return s_isDark ? QStringLiteral(":/icons/chevron_down.svg")
                    : QStringLiteral(":/icons/chevron_down_dark.svg");
}

QString comboStyleSheet(bool bordered)
{
    const QString head =
        bordered ? QStringLiteral("QComboBox { background: %1; border: 1px solid %3; padding: 1px "
                                  "20px 1px 4px; border-radius: 2px; color: %2; } ")
                 : QStringLiteral("QComboBox { background-color: %1; color: %2; border: none; "
                                  "padding: 2px 20px 2px 4px; } ");
    const QString dropDown = QStringLiteral(
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; "
        "width: 18px; border: none; } QComboBox::down-arrow { image: url(%6); width: 10px; "
        "height: 10px; } ");
    const QString lineEdit = QStringLiteral(
        "QComboBox QLineEdit { border: none; background: transparent; padding: 0 2px; color: %2; "
        "selection-background-color: %4; selection-color: %5; } ");
    const QString itemView = QStringLiteral(
        "QComboBox QAbstractItemView { border: 1px solid %3; background-color: %1; outline: none; "
        "selection-background-color: %4; color: %2; } "
        "QComboBox QAbstractItemView::item { min-height: 22px; padding: 2px 4px; color: %2; } "
        "QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover { "
        "background-color: %4; color: %5; } ");
    const QString listView = QStringLiteral(
        "QComboBox QListView { border: 1px solid %3; background-color: %1; outline: none; "
        "color: %2; } "
        "QComboBox QListView::item { min-height: 22px; padding: 2px 4px; color: %2; } "
        "QComboBox QListView::item:selected, QComboBox QListView::item:hover { "
        "background-color: %4; color: %5; }");

    const QString sheet = head + dropDown + lineEdit + itemView + listView;
    return sheet.arg(QString(bgBase), QString(textPrimary), QString(border), QString(selectionBg),
                     QString(selectionText), menuChevronResource());
}

} // namespace AppTheme
