/*
 * Runs the program's real qMain inside the test process and inspects it once it is up. A
 * pre-routine, run when the application object is built, queues a zero-delay timer; that timer
 * fires only after the event loop starts, records the application's names, styles, scaling policy,
 * theme, style sheet, wheel filter, window state and built-in QML files into a global, and ends
 * the loop with exit code 7. The test saves a light theme first, then checks that qMain returns 7
 * and that each recorded value matches.
 */
#include "AppTheme.h"
#include "MainWindow.h"
#include "Startup.h"
#include "WheelEventFilter.h"

#include <QApplication>
#include <QFile>
#include <QQuickStyle>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace {

// What the running program looked like once its event loop had started.
struct Observed
{
    QString applicationName;
    QString applicationVersion;
    QString organisationName;
    QString styleName;
    QString quickStyleName;
    Qt::HighDpiScaleFactorRoundingPolicy roundingPolicy = {};
    // Starts true so that the expected false can only come from the reading taken in
    // observeAndQuit.
    bool dark = true;
    bool styleSheetApplied = false;
    bool wheelFilterInstalled = false;
    bool windowMaximized = false;
    bool qmlModuleBuiltIn = false;
};

// Global because the timer's callback has no other way to hand its readings back to the test.
Observed observed;

void observeAndQuit()
{
    observed.applicationName = QApplication::applicationName();
    observed.applicationVersion = QApplication::applicationVersion();
    observed.organisationName = QApplication::organizationName();
    // With a style sheet applied, style() is a wrapper around the style that was set.
    for (const QStyle *style : qApp->findChildren<QStyle *>()) {
        // The last named style found is kept.
        if (!style->name().isEmpty())
            observed.styleName = style->name();
    }
    observed.quickStyleName = QQuickStyle::name();
    observed.roundingPolicy = QGuiApplication::highDpiScaleFactorRoundingPolicy();
    observed.dark = AppTheme::isDark();
    observed.styleSheetApplied = !qApp->styleSheet().isEmpty();
    // Counted as installed when any direct child of the application is a WheelEventFilter.
    for (QObject *child : qApp->children())
        observed.wheelFilterInstalled |= dynamic_cast<WheelEventFilter *>(child) != nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow *>(widget))
            observed.windowMaximized = widget->windowState().testFlag(Qt::WindowMaximized);
    }
    observed.qmlModuleBuiltIn =
        QFile::exists(":/Vadrel/qmldir") && QFile::exists(":/src/qml/WelcomeWidget.qml");
    // A code other than 0 shows that qMain passes the loop's exit code through rather than
    // returning its own.
    QApplication::exit(7);
}

// Runs inside the application object's constructor, before the program's own start-up steps.
void scheduleObservation()
{
    QTimer::singleShot(0, qApp, &observeAndQuit);
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void startsInSavedThemeAndReturnsLoopExitCode();
};

void tst_Startup::startsInSavedThemeAndReturnsLoopExitCode()
{
    QStandardPaths::setTestModeEnabled(true);
    // Written under the same organisation and application names the program sets, with test mode
    // already on, so the program reads it at start.
    QSettings("VadrelTeam", "Vadrel").setValue("ui/darkMode", false);
    // Must be registered before qMain constructs the application object, or it would not run for
    // it.
    qAddPreRoutine(&scheduleObservation);

    // Kept in writable storage because the application object takes argc by reference and argv as
    // mutable pointers.
    char programName[] = "vadrel";
    char *argv[] = {programName, nullptr};
    int argc = 1;
    QCOMPARE(qMain(argc, argv), 7);

    QCOMPARE(observed.applicationName, QString("Vadrel"));
    QCOMPARE(observed.applicationVersion, QString("1.2.2"));
    QCOMPARE(observed.organisationName, QString("VadrelTeam"));
    QCOMPARE(observed.styleName.toLower(), QString("fusion"));
    QCOMPARE(observed.quickStyleName, QString("Basic"));
    QCOMPARE(observed.roundingPolicy, Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QVERIFY(!observed.dark);
    QVERIFY(observed.styleSheetApplied);
    QVERIFY(observed.wheelFilterInstalled);
    QVERIFY(observed.windowMaximized);
    QVERIFY(observed.qmlModuleBuiltIn);
}

QTEST_APPLESS_MAIN(tst_Startup)
#include "tst_Startup.moc"
