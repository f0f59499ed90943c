/*
 * Checks the theme's palette colours under both themes, that every icon resource under ":/icons"
 * loads and renders, how themed and coloured icons are drawn, and the chevron and combo box style
 * sheet. The theme is a global flag set through AppTheme::setDark, so each test holds a ThemeScope
 * for the theme it needs, and the scope puts the dark theme back when it ends. Icons are compared
 * as images made by iconImage, which lets the tests read each pixel's alpha and colour.
 */
#include "AppTheme.h"

#include <QDirIterator>
#include <QImage>
#include <QSvgRenderer>
#include <QtTest>

using AppTheme::ThemeColor;

namespace {

// Each test sets the theme it needs; the flag is global.
struct ThemeScope
{
    explicit ThemeScope(bool dark) { AppTheme::setDark(dark); }
    // Going back to dark on exit means the next test starts from dark, whatever this one switched
    // to in between.
    ~ThemeScope() { AppTheme::setDark(true); }
};

QImage iconImage(const QIcon &icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    // Renders at a device pixel ratio of 2 and converts to ARGB32, so that qAlpha, pixelColor and
    // image comparison all read the same format.
    return icon.pixmap(QSize(size, size), 2.0, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class tst_AppTheme : public QObject
{
    Q_OBJECT

private slots:
    void themeColors_data();
    void themeColors();
    void colorConvertedBeforeSwitchKeepsItsValue();
    void everyIconResourceRenders();
    void themedIconInDarkThemeKeepsItsColours();
    void themedIconInLightThemeIsDarkGreyWithOwnAlpha_data();
    void themedIconInLightThemeIsDarkGreyWithOwnAlpha();
    void iconsRenderAtLeastAtTwiceTheirSize();
    void coloredIconKeepsColoursWhenDisabled();
    void missingResourceGivesNullIcon();
    void chevronAndComboSheetFollowTheTheme();
};

void tst_AppTheme::themeColors_data()
{
    QTest::addColumn<ThemeColor>("color");
    QTest::addColumn<QString>("dark");
    QTest::addColumn<QString>("light");
    const struct
    {
        // Used as the row tag, so a failing colour is reported by name.
        const char *name;
        ThemeColor color;
        const char *dark;
        const char *light;
    } rows[] = {
        {"accentMuted", AppTheme::accentMuted, "#094771", "#dce9f8"},
        {"selectionBg", AppTheme::selectionBg, "#007acc", "#cce5f7"},
        {"selectionText", AppTheme::selectionText, "#ffffff", "#1e1e1e"},
        {"bgDeep", AppTheme::bgDeep, "#121212", "#f0f0f0"},
        {"bgBase", AppTheme::bgBase, "#1e1e1e", "#ffffff"},
        {"bgPanel", AppTheme::bgPanel, "#252526", "#f3f3f3"},
        {"bgSurface", AppTheme::bgSurface, "#2d2d30", "#e8e8e8"},
        {"bgControl", AppTheme::bgControl, "#3e3e42", "#d4d4d4"},
        {"bgHover", AppTheme::bgHover, "#4e4e52", "#c0c0c0"},
        {"textPrimary", AppTheme::textPrimary, "#e0e0e0", "#1e1e1e"},
        {"textSecondary", AppTheme::textSecondary, "#cccccc", "#333333"},
        {"textMuted", AppTheme::textMuted, "#888888", "#6e6e6e"},
        {"textDisabled", AppTheme::textDisabled, "#555555", "#999999"},
        {"textWhite", AppTheme::textWhite, "#ffffff", "#1e1e1e"},
        {"border", AppTheme::border, "#3c3c3c", "#d0d0d0"},
        {"borderLight", AppTheme::borderLight, "#555555", "#bbbbbb"},
        {"diagramFk", AppTheme::diagramFk, "#edd060", "#c99700"},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.color << QString::fromLatin1(row.dark)
                                << QString::fromLatin1(row.light);
}

void tst_AppTheme::themeColors()
{
    QFETCH(ThemeColor, color);
    QFETCH(QString, dark);
    QFETCH(QString, light);
    {
        // The inner block ends the dark scope before the light one opens, so each QString(color)
        // conversion happens under exactly one theme.
        ThemeScope scope(true);
        QCOMPARE(QString(color), dark);
    }
    ThemeScope scope(false);
    QCOMPARE(QString(color), light);
}

void tst_AppTheme::colorConvertedBeforeSwitchKeepsItsValue()
{
    ThemeScope scope(true);
    // The conversion happens at assignment: the string taken under the dark theme keeps "#ffffff"
    // after the switch, and only converting again gives the light value.
    const QString before = AppTheme::textWhite;
    AppTheme::setDark(false);
    const QString after = AppTheme::textWhite;
    QCOMPARE(before, QStringLiteral("#ffffff"));
    QCOMPARE(after, QStringLiteral("#1e1e1e"));
}

void tst_AppTheme::everyIconResourceRenders()
{
    int count = 0;
    QDirIterator it(QStringLiteral(":/icons"));
    while (it.hasNext()) {
        const QString path = it.next();
        ++count;
        if (path.endsWith(QLatin1String(".svg"))) {
            // An SVG is checked through its renderer and any other file as a plain image; both are
            // then rendered through QIcon as well.
            QSvgRenderer renderer(path);
            QVERIFY2(renderer.isValid(), qPrintable(path));
        } else {
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
        QVERIFY2(!iconImage(QIcon(path), 16).isNull(), qPrintable(path));
    }
    // A lower bound on the number of files, so the checks cannot pass by finding no resources at
    // all.
    QVERIFY(count > 60);
}

void tst_AppTheme::themedIconInDarkThemeKeepsItsColours()
{
    const QString path = QStringLiteral(":/icons/stop_red.svg");
    // The icon is asked for again on each call, so the checks see what themedIcon returns under
    // the theme current at that moment.
    const auto centre = [&path] {
        const QImage image = iconImage(AppTheme::themedIcon(path, 16), 16);
        return image.pixelColor(image.rect().center()).name();
    };
    ThemeScope scope(true);
    QCOMPARE(centre(), QStringLiteral("#e5534b"));
    // Asked for again after a switch to the light theme and back, it follows each switch.
    AppTheme::setDark(false);
    // In the light theme the same glyph is drawn in the dark grey that the light-theme test
    // expects.
    QCOMPARE(centre(), QStringLiteral("#333333"));
    AppTheme::setDark(true);
    QCOMPARE(centre(), QStringLiteral("#e5534b"));
}

void tst_AppTheme::themedIconInLightThemeIsDarkGreyWithOwnAlpha_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("line_glyph") << QStringLiteral(":/icons/search.svg");
    QTest::newRow("multi_coloured") << QStringLiteral(":/icons/app_icon.svg");
    QTest::newRow("filled_glyph") << QStringLiteral(":/icons/stop_red.svg");
}

void tst_AppTheme::themedIconInLightThemeIsDarkGreyWithOwnAlpha()
{
    QFETCH(QString, path);
    const QImage own = iconImage(QIcon(path), 16);
    ThemeScope scope(false);
    const QImage themed = iconImage(AppTheme::themedIcon(path, 16), 16);
    QCOMPARE(themed.size(), own.size());

    // Counts fully opaque pixels, so that the colour check is known to have run on at least one
    // pixel.
    int opaque = 0;
    for (int y = 0; y < themed.height(); ++y) {
        for (int x = 0; x < themed.width(); ++x) {
            const QRgb ownPixel = own.pixel(x, y);
            const QRgb pixel = themed.pixel(x, y);
            // The alpha may differ by 1 from the icon's own to allow for rounding when
            // recolouring; the shape itself must be unchanged.
            QVERIFY2(qAbs(qAlpha(pixel) - qAlpha(ownPixel)) <= 1,
                     qPrintable(QStringLiteral("alpha differs at %1,%2").arg(x).arg(y)));
            if (qAlpha(pixel) == 255) {
                ++opaque;
                QCOMPARE(QColor(pixel).name(), QStringLiteral("#333333"));
            }
        }
    }
    QVERIFY(opaque > 0);
}

void tst_AppTheme::iconsRenderAtLeastAtTwiceTheirSize()
{
    // The offscreen screen has a pixel ratio of 1, so icons are rendered at 2.
    ThemeScope scope(false);
    const QIcon themed = AppTheme::themedIcon(QStringLiteral(":/icons/info.svg"), 15);
    // Asked for at 15, the themed icon holds 30 by 30, twice its size, and also 64 by 64; the
    // coloured icon asked for at 16 holds only 32 by 32.
    QVERIFY(themed.availableSizes().contains(QSize(30, 30)));
    QVERIFY(themed.availableSizes().contains(QSize(64, 64)));
    const QIcon colored = AppTheme::coloredIcon(QStringLiteral(":/icons/key.svg"), 16);
    QCOMPARE(colored.availableSizes(), QList<QSize>{QSize(32, 32)});
}

void tst_AppTheme::coloredIconKeepsColoursWhenDisabled()
{
    for (const bool dark : {true, false}) {
        ThemeScope scope(dark);
        const QIcon icon = AppTheme::coloredIcon(QStringLiteral(":/icons/stop_red.svg"), 16);
        const QImage normal = iconImage(icon, 16, QIcon::Normal);
        const QImage disabled = iconImage(icon, 16, QIcon::Disabled);
        // The disabled rendering must equal the normal one pixel for pixel, so a coloured icon is
        // not greyed out when disabled.
        QCOMPARE(disabled, normal);
        QCOMPARE(normal.pixelColor(normal.rect().center()).name(), QStringLiteral("#e5534b"));
    }
}

void tst_AppTheme::missingResourceGivesNullIcon()
{
    const QString missing = QStringLiteral(":/icons/no_such_icon.svg");
    for (const bool dark : {true, false}) {
        ThemeScope scope(dark);
        QVERIFY(AppTheme::themedIcon(missing, 16).isNull());
        QVERIFY(AppTheme::coloredIcon(missing, 16).isNull());
    }
    // A size of 0 still gives a non-null icon for a resource that exists; only a missing path
    // gives a null one.
    QVERIFY(!AppTheme::coloredIcon(QStringLiteral(":/icons/key.svg"), 0).isNull());
}

void tst_AppTheme::chevronAndComboSheetFollowTheTheme()
{
    for (const bool dark : {true, false}) {
        ThemeScope scope(dark);
        const QString chevron = AppTheme::menuChevronResource();
        QCOMPARE(chevron, dark ? QStringLiteral(":/icons/chevron_down.svg")
                               : QStringLiteral(":/icons/chevron_down_dark.svg"));
        for (const bool bordered : {true, false}) {
            const QString sheet = AppTheme::comboStyleSheet(bordered);
            // A leftover '%' would mean a placeholder in the sheet was never filled in.
            QVERIFY(!sheet.contains(u'%'));
            QVERIFY(sheet.contains(QStringLiteral("image: url(%1)").arg(chevron)));
            QVERIFY(sheet.contains(QString(AppTheme::bgBase)));
            // The border clause must appear when bordered is true and be absent when it is false.
            QCOMPARE(sheet.contains(QStringLiteral("border: 1px solid %1; padding: 1px 20px")
                                        .arg(QString(AppTheme::border))),
                     bordered);
        }
    }
}

QTEST_MAIN(tst_AppTheme)
#include "tst_AppTheme.moc"
