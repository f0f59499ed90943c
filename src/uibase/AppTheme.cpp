/*
 * Holds the current theme flag and turns it into colour text, icons and combo box style sheets.
 * Each themed value reads s_isDark when it is built, so a sheet or icon made before setDark keeps
 * the old theme until the caller builds it again. Icons pass through cachedIcon, keyed on kind,
 * theme, size and render ratio, to one of two makers: makeThemedIcon recolours glyphs by their
 * alpha in the light theme, and makeColoredIcon keeps the SVG's own colours.
 */
#include "AppTheme.h"

#include "ButtonStyle.h"
#include "StyleRules.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace AppTheme {

namespace {

// Starts dark, and setDark is its only writer. The icon cache key, the icon makers, ThemeColor's
// conversion and the chevron choice all read it.
bool s_isDark = true;

// The light theme draws every glyph in this one colour, keeping each pixel's alpha.
constexpr QColor lightGlyphColor(51, 51, 51);

// The primary screen's ratio, or 1.0 when QGuiApplication has no primary screen.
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

// Asks for a square of physical pixels at ratio 1.0, so a 16 px icon at ratio 2 comes back as 32 x
// 32 pixels, and the caller sets the device pixel ratio afterwards. A size that rounds to zero or
// below gives a null pixmap.
QPixmap renderedPixmap(const QIcon &source, int size, qreal ratio)
{
    const int pixels = qRound(size * ratio);
    if (pixels <= 0)
        return {};
    return source.pixmap(QSize(pixels, pixels), 1.0);
}

// Draws the rendered glyph on a transparent square, then fills it with SourceIn, so the grey lands
// only where the glyph has alpha and antialiased edges keep their partial alpha. Setting the ratio
// last makes a 32 pixel result show at 16 logical pixels when the ratio is 2.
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
    // Never cleared: a theme switch or a move to another ratio adds entries beside the old ones.
    static QHash<QString, QIcon> made;
    // For example, kind 't' in the light theme at size 16 and ratio 2 gives "tl16@2|:/a.svg" for
    // ":/a.svg". The same resource in the other theme, or from the other maker, is therefore made
    // afresh.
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

    // One recoloured pixmap per common size, plus the caller's size when it is positive and not
    // yet listed (22 adds an eighth entry), so QIcon has a pixmap close to whatever size a style
    // asks for.
    QList<int> sizes{12, 14, 16, 18, 20, 24, 32};
    if (size > 0 && !sizes.contains(size))
        sizes.append(size);

    QIcon icon;
    for (const int each : std::as_const(sizes)) {
        const QPixmap pixmap = themedPixmapAt(source, each);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
    // If every size failed, as when the resource does not load, the plain source is returned
    // instead of an empty icon.
    return icon.isNull() ? source : icon;
}

QIcon makeColoredIcon(const QString &resourcePath, int size)
{
    const QIcon source(resourcePath);
    const qreal ratio = iconRenderRatio();
    // Unlike the themed maker, only the requested size is rendered. If that fails, the source icon
    // is returned as it is.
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
    // Chooses when the conversion runs, so a QString kept from an earlier conversion still holds
    // the old theme's value.
    return QString::fromLatin1(s_isDark ? dark : light);
}

QString colorText(const ThemeColor &color)
{
    return color;
}

QString colorText(const char *fixedColor)
{
    return QString::fromLatin1(fixedColor);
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
    // Turns about the centre by translating there, rotating and translating back. The frame keeps
    // the picture's size, so at 45 degrees the corners that swing outside it are cut off.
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
    // Chosen when a sheet is built, so a combo box needs its sheet again after setDark for the
    // arrow to change.
    return s_isDark ? QStringLiteral(":/icons/chevron_down.svg")
                    : QStringLiteral(":/icons/chevron_down_dark.svg");
}

void addComboRules(StyleRules &sheet, const QString &combo, bool bordered)
{
    // Theme colours become text once, here, for the current theme; the rules added below do not
    // follow a later setDark.
    const QString base = bgBase;
    const QString text = textPrimary;
    const QString frame = border;
    const QString chosen = selectionBg;
    const QString chosenText = selectionText;
    const auto color = QLatin1StringView("color");
    const auto backgroundColor = QLatin1StringView("background-color");
    const auto selectionBackground = QLatin1StringView("selection-background-color");
    if (bordered) {
        // Both variants keep 20 px of right padding, room for the 18 px drop-down set below.
        sheet.rule(combo)
            .set(QLatin1StringView("background"), base)
            .set(QLatin1StringView("border"), solidBorder(frame))
            .setText(QStringLiteral("padding: 1px 20px 1px 4px; border-radius: 2px;"))
            .set(color, text);
    } else {
        sheet.rule(combo)
            .set(backgroundColor, base)
            .set(color, text)
            .setText(QStringLiteral("border: none; padding: 2px 20px 2px 4px;"));
    }
    sheet.rule(combo + u"::drop-down")
        .setText(QStringLiteral("subcontrol-origin: padding; subcontrol-position: top right; "
                                "width: 18px; border: none;"));
    sheet.rule(combo + u"::down-arrow")
        .set(QLatin1StringView("image"), u"url(" + menuChevronResource() + u')')
        .setText(QStringLiteral("width: 10px; height: 10px;"));
    sheet.rule(combo + u" QLineEdit")
        .setText(QStringLiteral("border: none; background: transparent; padding: 0 2px;"))
        .set(color, text)
        .set(selectionBackground, chosen)
        .set(QLatin1StringView("selection-color"), chosenText);
    // The list: the item view rules for every style, the list view ones for the styles that
    // draw the popup as a plain list.
    for (const QString &view :
         {QStringLiteral(" QAbstractItemView"), QStringLiteral(" QListView")}) {
        const QString list = combo + view;
        sheet.rule(list)
            .set(QLatin1StringView("border"), solidBorder(frame))
            .set(backgroundColor, base)
            .setText(QStringLiteral("outline: none;"));
        // sheet.set without a new rule adds to the rule opened last, the list rule here. So only
        // the item view rule gets a selection background, while both get the text colour.
        if (view == u" QAbstractItemView")
            sheet.set(selectionBackground, chosen);
        sheet.set(color, text);
        sheet.rule(list + u"::item")
            .setText(QStringLiteral("min-height: 22px; padding: 2px 4px;"))
            .set(color, text);
        // One rule with two selectors gives selected and hovered items the same colours.
        sheet.rule(list + u"::item:selected, " + list + u"::item:hover")
            .set(backgroundColor, chosen)
            .set(color, chosenText);
    }
}

QString comboStyleSheet(bool bordered)
{
    StyleRules sheet;
    addComboRules(sheet, QStringLiteral("QComboBox"), bordered);
    return sheet.text();
}

} // namespace AppTheme
