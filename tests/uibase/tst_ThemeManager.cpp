/*
 * Tests ThemeManager's dark or light choice: its default, when it saves to QSettings and emits
 * themeChanged, that a saved choice is read back by a new manager, and how it applies a palette
 * and a style sheet to the application. AppTheme holds the current colours as global state that
 * the manager switches, so the tests check the manager and AppTheme together. init() clears the
 * stored choice and sets AppTheme to dark before every test, so each starts from the same state.
 */
#include "AppTheme.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

QSettings themeSettings()
{
    // Tests read and clear the stored choice through this object, under the key ui/darkMode, to
    // see what the manager wrote.
    return QSettings(QStringLiteral("VadrelTeam"), QStringLiteral("Vadrel"));
}

} // namespace

class tst_ThemeManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsToDarkWithoutSetting();
    void sameValueEmitsAndSavesNothing();
    void toggleTwiceSavesAndAnnouncesEachChange();
    void choiceSurvivesRestart();
    void coloursAreSwitchedBeforeTheSignal();
    void boundReloadStopsWithItsContext();
    void applyToAppSetsPaletteAndStyleSheet();
};

void tst_ThemeManager::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_ThemeManager::init()
{
    themeSettings().clear();
    AppTheme::setDark(true);
}

void tst_ThemeManager::defaultsToDarkWithoutSetting()
{
    ThemeManager manager;
    // AppTheme is first set to light so that loading with no stored value has to switch it back to
    // dark.
    AppTheme::setDark(false);
    manager.loadFromSettings();
    QVERIFY(manager.isDark());
    QVERIFY(AppTheme::isDark());
}

void tst_ThemeManager::sameValueEmitsAndSavesNothing()
{
    ThemeManager manager;
    QSignalSpy spy(&manager, &ThemeManager::themeChanged);
    // Dark is already the state, so setting it again neither emits nor writes the key.
    manager.setIsDark(true);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!themeSettings().contains(QStringLiteral("ui/darkMode")));
}

void tst_ThemeManager::toggleTwiceSavesAndAnnouncesEachChange()
{
    ThemeManager manager;
    QSignalSpy spy(&manager, &ThemeManager::themeChanged);

    manager.toggle();
    QCOMPARE(spy.count(), 1);
    // The signal's argument is the new dark flag, false after the first toggle.
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!manager.isDark());
    QVERIFY(!AppTheme::isDark());
    QCOMPARE(themeSettings().value(QStringLiteral("ui/darkMode")).toBool(), false);

    manager.toggle();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QVERIFY(manager.isDark());
    QCOMPARE(themeSettings().value(QStringLiteral("ui/darkMode")).toBool(), true);
}

void tst_ThemeManager::choiceSurvivesRestart()
{
    {
        ThemeManager first;
        // The first manager only stores its choice; the second must read it back.
        first.setIsDark(false);
    }
    AppTheme::setDark(true);
    ThemeManager second;
    QSignalSpy spy(&second, &ThemeManager::themeChanged);
    // Loading applies the stored light choice to AppTheme without emitting themeChanged.
    second.loadFromSettings();
    QVERIFY(!second.isDark());
    QVERIFY(!AppTheme::isDark());
    QCOMPARE(spy.count(), 0);
}

void tst_ThemeManager::coloursAreSwitchedBeforeTheSignal()
{
    ThemeManager manager;
    QString seen;
    // The slot reads AppTheme while the signal runs, so the expected light value shows the colours
    // were switched before the emit.
    connect(&manager, &ThemeManager::themeChanged, this, [&seen] { seen = AppTheme::bgBase; });
    manager.setIsDark(false);
    QCOMPARE(seen, QStringLiteral("#ffffff"));
}

void tst_ThemeManager::boundReloadStopsWithItsContext()
{
    // The shared instance is used because the reload is bound through a static call; its two
    // toggles leave the theme as it started.
    ThemeManager *manager = ThemeManager::instance();
    int calls = 0;
    auto *context = new QObject;
    ThemeManager::bindThemeReload(context, [&calls] { ++calls; });
    // Binding does not call the function at once, only on a later change.
    QCOMPARE(calls, 0);

    manager->toggle();
    QCOMPARE(calls, 1);
    delete context;
    manager->toggle();
    // Once the context object is deleted its bound function is no longer called.
    QCOMPARE(calls, 1);
}

void tst_ThemeManager::applyToAppSetsPaletteAndStyleSheet()
{
    ThemeManager manager;
    // Both themes are applied in turn, so the palette and sheet must follow AppTheme each time.
    for (const bool dark : {true, false}) {
        manager.setIsDark(dark);
        manager.applyToApp(qApp);
        const QPalette palette = QApplication::palette();
        QCOMPARE(palette.color(QPalette::Window).name(), QString(AppTheme::bgPanel));
        QCOMPARE(palette.color(QPalette::Base).name(), QString(AppTheme::bgBase));
        QCOMPARE(palette.color(QPalette::HighlightedText).name(), QString(AppTheme::textWhite));
        QCOMPARE(palette.color(QPalette::Highlight).name(), QStringLiteral("#007acc"));
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(Qt::darkGray));

        const QString sheet = qApp->styleSheet();
        // No "%" left in the sheet means every placeholder in it was filled.
        QVERIFY(!sheet.contains(u'%'));
        QVERIFY(sheet.startsWith(QStringLiteral("QMainWindow { background-color: %1; }")
                                     .arg(QString(AppTheme::bgBase))));
        QVERIFY(sheet.contains(
            QStringLiteral("QComboBox QAbstractItemView::item:hover { "
                           "background-color: %1; color: %2; }")
                .arg(QString(AppTheme::selectionBg), QString(AppTheme::selectionText))));
        QVERIFY(sheet.contains(QStringLiteral("QMenuBar::item:selected { background: #007acc; "
                                              "color: %1; }")
                                   .arg(QString(AppTheme::textWhite))));
        QVERIFY(sheet.contains(QStringLiteral("QStatusBar { background-color: %1; color: %2; ")
                                   .arg(QString(AppTheme::bgBase), QString(AppTheme::textMuted))));
    }
}

QTEST_MAIN(tst_ThemeManager)
#include "tst_ThemeManager.moc"
