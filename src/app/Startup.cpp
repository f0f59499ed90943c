#include "Startup.h"

#include "AppController.h"
#include "JobRunner.h"
#include "MainWindow.h"
#include "QuitDeadline.h"
#include "ThemeManager.h"
#include "TreeModel.h"
#include "WheelEventFilter.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QStyleFactory>
#include <QThreadPool>

#include <chrono>

int qMain(int argc, char **argv)
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Vadrel"));
    QApplication::setApplicationVersion(QStringLiteral("1.2.2"));
    QApplication::setOrganizationName(QStringLiteral("VadrelTeam"));

    ThemeManager *theme = ThemeManager::instance();
    theme->loadFromSettings();
    theme->applyToApp(&app);
    // Made before any window exists, so the application palette and style sheet are replaced
    // before the widgets restyle themselves.
    const QMetaObject::Connection themeConnection =
        QObject::connect(theme, &ThemeManager::themeChanged, theme,
                         [&app](bool) { ThemeManager::instance()->applyToApp(&app); });

    app.installEventFilter(new WheelEventFilter(&app));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Once the window has gone, what waits for a server gets a few seconds: made before the
    // windows and the jobs, so that it outlives every wait for them.
    QuitDeadline deadline(std::chrono::seconds(3));
    // The program's long jobs; made before the windows, so that it outlives them.
    JobRunner jobRunner;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    MainWindow window;
    AppController controller(&window, window.connectionManager());
    TreeModel treeModel;
    engine.rootContext()->setContextProperty(QStringLiteral("App"), &controller);
    engine.rootContext()->setContextProperty(QStringLiteral("TreeMdl"), &treeModel);
    engine.rootContext()->setContextProperty(QStringLiteral("ThemeMgr"), theme);
    window.setQmlEngine(&engine);
    window.showMaximized();

    const int exitCode = QApplication::exec();
    deadline.start();
    // Running jobs are cancelled and waited for, and pool work may still hold windows'
    // objects: both end before the windows are destroyed.
    jobRunner.shutdown();
    QThreadPool::globalInstance()->waitForDone();
    // The theme manager outlives the application object this connection refers to.
    QObject::disconnect(themeConnection);
    return exitCode;
}
