/*
 * Checks the QML Theme singleton against the widget palette. Each colour must match its dark and
 * light value and follow the theme manager's switch, and sizes and fonts must stay put. The qmldir
 * must also resolve every type. widgetPalette is built from AppTheme by the THEMED and FIXED
 * macros, so the data rows and the no-manager check read one table. themeOnlyColours adds QML
 * colours that have no widget constant. Each test builds its own QmlTestHost and reaches the
 * singleton through themeOf, so no state carries between rows.
 */
#include "AppTheme.h"
#include "QmlTestHost.h"

#include <QColor>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

namespace {

// name doubles as the QTest data tag and as the Theme property name, so it must match the QML
// property's spelling exactly.
struct PaletteEntry
{
    const char *name;
    const char *dark;
    const char *light;
};

// Every colour both palettes carry, read from the widget palette itself so the two cannot drift.
#define THEMED(name)                                                                               \
    PaletteEntry                                                                                   \
    {                                                                                              \
#name, AppTheme::name.dark, AppTheme::name.light                                           \
    }
// A colour that is the same in both themes fills both columns from one constant, so colours()
// still checks that the switch leaves it unchanged.
#define FIXED(name)                                                                                \
    PaletteEntry                                                                                   \
    {                                                                                              \
#name, AppTheme::name, AppTheme::name                                                      \
    }
// Row order only; a colour added to AppTheme is not checked until it is listed here.
constexpr PaletteEntry widgetPalette[] = {
    THEMED(bgDeep),       THEMED(bgBase),       THEMED(bgPanel),       THEMED(bgSurface),
    THEMED(bgControl),    THEMED(bgHover),      THEMED(selectionBg),   THEMED(selectionText),
    THEMED(accentMuted),  THEMED(textPrimary),  THEMED(textSecondary), THEMED(textMuted),
    THEMED(textDisabled), THEMED(textWhite),    THEMED(border),        THEMED(borderLight),
    FIXED(accent),        FIXED(accentHover),   FIXED(accentPress),    FIXED(borderFocus),
    FIXED(success),       FIXED(successLight),  FIXED(danger),         FIXED(dangerLight),
    FIXED(warning),       FIXED(syntaxKeyword), FIXED(syntaxFunction), FIXED(syntaxNumber),
    FIXED(syntaxString),  FIXED(syntaxVar),     FIXED(syntaxComment),
};
#undef THEMED
#undef FIXED

// Given as literals because AppTheme has no constant for them; both colours_data and
// staysDarkWithoutThemeManager walk this table after widgetPalette.
constexpr PaletteEntry themeOnlyColours[] = {
    {"bgSelected", "#094771", "#cce4f7"}, {"shadowColor", "#80000000", "#40000000"}, // alpha first
};

// Builds a throwaway QtObject whose property holds the singleton, then reads it back through the
// property system; returns null if the snippet fails to build, which every caller checks with
// QVERIFY.
QObject *themeOf(QmlTestHost &host)
{
    QObject *probe = host.create("QtObject { readonly property QtObject theme: Theme }");
    return probe ? probe->property("theme").value<QObject *>() : nullptr;
}

// A missing property gives an invalid QVariant and so an invalid QColor, which compares unequal to
// any expected colour.
QColor colourOf(QObject *object, const char *name)
{
    return object->property(name).value<QColor>();
}

// Returns an empty list when the file cannot be opened, which moduleFilesResolve turns into a
// failure; empty lines are dropped, so a trailing newline adds no entry.
QStringList qmldirLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_Theme : public QObject
{
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void fixedValues_data();
    void fixedValues();
    void liveBindingsFollowSwitchInEveryEngine();
    void staysDarkWithoutThemeManager();
    void moduleFilesResolve();
    void missingImportPathFailsWithModuleError();
};

// colours() recovers the property name from the row tag through currentDataTag, so tags must be
// unique and exact.
void tst_Theme::colours_data()
{
    QTest::addColumn<QColor>("dark");
    QTest::addColumn<QColor>("light");
    for (const PaletteEntry &entry : widgetPalette)
        QTest::newRow(entry.name) << QColor(entry.dark) << QColor(entry.light);
    for (const PaletteEntry &entry : themeOnlyColours)
        QTest::newRow(entry.name) << QColor(entry.dark) << QColor(entry.light);
}

void tst_Theme::colours()
{
    QFETCH(QColor, dark);
    QFETCH(QColor, light);
    const char *name = QTest::currentDataTag();

    QmlTestHost host;
    QObject *theme = themeOf(host);
    QVERIFY(theme);
    // Fails with the property name when Theme lacks it, rather than with an unhelpful colour
    // mismatch.
    QVERIFY2(theme->property(name).isValid(), name);

    // Dark first, then light, then dark again, so a binding that updates only on the first switch
    // still fails.
    QCOMPARE(colourOf(theme, name), dark);
    host.themeManager().setIsDark(false);
    QCOMPARE(colourOf(theme, name), light);
    host.themeManager().setIsDark(true);
    QCOMPARE(colourOf(theme, name), dark);
}

void tst_Theme::fixedValues_data()
{
    // The row tag names the Theme property, as in colours_data; the expected value is a QVariant
    // so strings, ints and the real shadowRadius share one column.
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("fontFamily") << QVariant(QStringLiteral("Segoe UI"));
    QTest::newRow("fontMono") << QVariant(QStringLiteral("Consolas"));
    const std::pair<const char *, int> ints[] = {
        {"fontSizeXs", 10}, {"fontSizeSm", 11}, {"fontSizeBase", 12}, {"fontSizeMd", 13},
        {"fontSizeLg", 15}, {"fontSizeXl", 18}, {"fontSizeHero", 32}, {"spacing", 8},
        {"spacingMd", 12},  {"spacingLg", 20},  {"radius", 4},        {"radiusMd", 6},
        {"radiusLg", 8},    {"radiusXl", 12},   {"animFast", 120},    {"animNormal", 200},
        {"animSlow", 350},
    };
    for (const auto &[name, value] : ints)
        QTest::newRow(name) << QVariant(value);
    QTest::newRow("shadowRadius") << QVariant(12.0);
}

void tst_Theme::fixedValues()
{
    QFETCH(QVariant, expected);
    const char *name = QTest::currentDataTag();

    QmlTestHost host;
    QObject *theme = themeOf(host);
    QVERIFY(theme);
    // Read once in each theme: none of these values may depend on isDark.
    QCOMPARE(theme->property(name), expected);
    host.themeManager().setIsDark(false);
    QCOMPARE(theme->property(name), expected);
}

void tst_Theme::liveBindingsFollowSwitchInEveryEngine()
{
    // Like the welcome page and a dialog: two engines, one theme manager, items already shown.
    QmlTestHost first({.dark = false});
    // This host gets no manager of its own; the first host's manager is set as its ThemeMgr
    // context property, so one setIsDark must reach items in both engines.
    QmlTestHost second({.withThemeManager = false});
    second.engine()->rootContext()->setContextProperty(QStringLiteral("ThemeMgr"),
                                                       &first.themeManager());
    // One themed colour (bgBase) and one fixed colour (accent) in the same body.
    const QByteArray body = "Rectangle { color: Theme.bgBase; border.color: Theme.accent }";
    QQuickItem *a = first.show(body);
    QObject *b = second.create(body);
    QVERIFY(a && b);
    // The first host was built light, so both items start at the light bgBase, even though the
    // second engine never chose a theme itself.
    QCOMPARE(a->property("color").value<QColor>(), QColor("#ffffff"));
    QCOMPARE(b->property("color").value<QColor>(), QColor("#ffffff"));

    // Only the first host's manager is switched; b following it shows that the second engine's
    // Theme reads the shared object.
    first.themeManager().setIsDark(true);
    QCOMPARE(a->property("color").value<QColor>(), QColor("#1e1e1e"));
    QCOMPARE(b->property("color").value<QColor>(), QColor("#1e1e1e"));
    // themeOf builds a fresh probe after the switch, so this reads isDark as it is now.
    QCOMPARE(themeOf(first)->property("isDark").toBool(), true);

    // border is a grouped property, reached as a QObject before its colour can be read; accent is
    // fixed, so the switch must leave it unchanged.
    QObject *border = a->property("border").value<QObject *>();
    QVERIFY(border);
    QCOMPARE(border->property("color").value<QColor>(), QColor("#007acc"));
}

void tst_Theme::staysDarkWithoutThemeManager()
{
    // Any warning at all fails the test: Theme must fall back to dark without logging anything
    // when ThemeMgr is absent.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QmlTestHost host({.withThemeManager = false});
    QObject *theme = themeOf(host);
    QVERIFY(theme);
    QCOMPARE(theme->property("isDark").toBool(), true);
    for (const PaletteEntry &entry : widgetPalette)
        QCOMPARE(colourOf(theme, entry.name), QColor(entry.dark));
    for (const PaletteEntry &entry : themeOnlyColours)
        QCOMPARE(colourOf(theme, entry.name), QColor(entry.dark));
}

void tst_Theme::moduleFilesResolve()
{
    // The same qmldir must be readable at both resource paths with identical lines.
    const QStringList lines = qmldirLines(QStringLiteral(":/Vadrel/qmldir"));
    QVERIFY(!lines.isEmpty());
    QCOMPARE(qmldirLines(QStringLiteral(":/qmldir")), lines);
    QCOMPARE(lines.value(0), QStringLiteral("module Vadrel"));
    QVERIFY(lines.contains(QStringLiteral("prefer :/")));
    QVERIFY(lines.contains(QStringLiteral("singleton Theme 1.0 src/qml/Theme.qml")));

    QmlTestHost host;
    int types = 0;
    // Only lines of exactly three space-separated words ending in .qml count as types; the module,
    // prefer and four-word singleton lines are skipped.
    for (const QString &line : lines) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() != 3 || !words.at(2).endsWith(QLatin1String(".qml")))
            continue;
        const QString type = words.at(0);
        const QString path = words.at(2);
        // qmldir paths are relative to the resource root, hence the ":/" prefix.
        QVERIFY2(QFile::exists(QLatin1String(":/") + path), qPrintable(path));
        ++types;

        // Every type loads through the module import, and by its resource URL.
        QVERIFY2(host.create(type.toUtf8() + " {}"), qPrintable(type));
        // Beyond the import check above, the file must also load on its own from its qrc URL.
        QQmlComponent byUrl(host.engine(), QUrl(QLatin1String("qrc:/") + path));
        QVERIFY2(byUrl.isReady(), qPrintable(byUrl.errorString()));
    }
    // The singleton line has four words, so the loop skips it; it is checked here through a
    // binding instead.
    QVERIFY(host.create("Item { property color c: Theme.bgBase }"));
    // Exact count: adding or removing a type line in qmldir means changing this number.
    QCOMPARE(types, 16);
}

void tst_Theme::missingImportPathFailsWithModuleError()
{
    // Without the import path, both an inline use of Theme and a page loaded by URL must fail.
    QmlTestHost host({.withImportPath = false});
    const QString errors = host.errorsOf("Item { property color c: Theme.bgBase }");
    QVERIFY2(errors.contains(QLatin1String("module \"Vadrel\" is not installed")),
             qPrintable(errors));

    QQmlComponent page(host.engine(), QUrl(QStringLiteral("qrc:/src/qml/WelcomeWidget.qml")));
    // The page fails at load, and create() then returns null rather than a half-built object.
    QVERIFY(page.isError());
    QVERIFY(!page.create());
}

QTEST_MAIN(tst_Theme)
#include "tst_Theme.moc"
