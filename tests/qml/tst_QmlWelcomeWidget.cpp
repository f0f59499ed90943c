/*
 * Loads the welcome page into a QQuickWidget the way the main window hosts it, with doubles
 * standing in for App and ThemeMgr and a bare QObject as TreeMdl. The tests check that the page
 * loads and declares its three command signals, how the content column and three cards are laid
 * out, the version line with and without App, which mouse buttons and keys trigger a card, the
 * hover animation, the icon fallback, live theme switching, and the load error when the import
 * path is missing. The last test writes dark and light screenshots. initTestCase turns hover
 * effects on once for every test, and each test builds its own WelcomeHost.
 */
#include "AppControllerDouble.h"
#include "QmlTestHost.h"
#include "ScreenshotFolder.h"
#include "ThemeManagerDouble.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QUrl pageUrl(QStringLiteral("qrc:/src/qml/WelcomeWidget.qml"));

// Hosts the page the way the main window does: a view with an engine of its own, the import path
// "qrc:/" and the application's context properties.
class WelcomeHost
{
public:
    // The two flags let versionLine leave App out and failsToLoadWithoutImportPath leave the
    // import path out. Context properties are set before setSource, so the page sees them when it
    // is first evaluated.
    explicit WelcomeHost(bool withApp = true, bool withImportPath = true)
    {
        if (withImportPath)
            view.engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlContext *context = view.engine()->rootContext();
        if (withApp)
            context->setContextProperty(QStringLiteral("App"), &app);
        // A plain QObject is enough here for the page to load.
        context->setContextProperty(QStringLiteral("TreeMdl"), &treeModel);
        context->setContextProperty(QStringLiteral("ThemeMgr"), &themeManager);
        view.setResizeMode(QQuickWidget::SizeRootObjectToView);
        // The view is sized before the source is set, so with SizeRootObjectToView the root starts
        // at 1000 by 640. Tests that need another size resize the view afterwards.
        view.resize(1000, 640);
        view.setSource(pageUrl);
    }

    // Returns the exposure result so that callers can QVERIFY it.
    bool show()
    {
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

    QQuickItem *root() const { return view.rootObject(); }
    QQuickItem *find(const char *name) const
    {
        // findChild searches recursively through QObject children and returns null if nothing has
        // that name.
        return root()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    // The view is declared last and so destroyed first. The page is therefore torn down before the
    // doubles its context properties point to.
    ThemeManagerDouble themeManager;
    AppControllerDouble app;
    QObject treeModel;
    QQuickWidget view;
};

// Maps the item's centre into scene coordinates, rounded to whole pixels, which is what QTest's
// mouse functions on the view expect.
QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Reads the y of the card's only transform. With zero transforms or several, it yields NaN, which
// matches none of the expected lifts.
qreal liftOf(QQuickItem *card)
{
    QQmlListReference transforms(card, "transform");
    return transforms.count() == 1 ? transforms.at(0)->property("y").toReal() : qQNaN();
}

} // namespace

class tst_QmlWelcomeWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsByResourceUrlWithThemedColours();
    void contentColumnWidth_data();
    void contentColumnWidth();
    void versionLine_data();
    void versionLine();
    void cardsEmitTheirCommandOncePerLeftClick_data();
    void cardsEmitTheirCommandOncePerLeftClick();
    void cardHoverFeedback();
    void cardShowsIconOrPlaceholder_data();
    void cardShowsIconOrPlaceholder();
    void themeSwitchRecoloursWithoutReload();
    void failsToLoadWithoutImportPath();
    void screenshots();

private:
    // Created with the test object and removed with it, so the SVG written in
    // cardShowsIconOrPlaceholder_data exists for every row.
    QTemporaryDir m_files;
};

void tst_QmlWelcomeWidget::initTestCase()
{
    // Turned on once, before any test, so that the mouse moves in cardHoverFeedback can change a
    // card whatever the platform's default is.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_QmlWelcomeWidget::loadsByResourceUrlWithThemedColours()
{
    WelcomeHost host;
    QCOMPARE(host.view.status(), QQuickWidget::Ready);
    QQuickItem *root = host.root();
    // A null root here would mean the synchronous load from qrc did not produce a page.
    QVERIFY(root);
    // The host connects these by signature.
    for (const char *signal :
         {"newConnectionRequested()", "importConnectionRequested()", "exportConnectionRequested()"})
        QVERIFY2(root->metaObject()->indexOfSignal(signal) >= 0, signal);

    // Theme comes from the module, not from the page's own folder.
    QQuickItem *background = root->childItems().value(0);
    // The page's first child item is taken as its background. Its colour is the dark value,
    // because every host starts in the dark theme here.
    QVERIFY(background);
    QCOMPARE(background->property("color").value<QColor>(), QColor("#121212"));

    // cardRow's child items are exactly the three cards, in their visual order.
    const QList<QQuickItem *> cards = host.find("cardRow")->childItems();
    QCOMPARE(cards.size(), 3);
    QStringList titles;
    for (QQuickItem *card : cards) {
        QCOMPARE(card->size(), QSizeF(225, 130));
        QCOMPARE(card->property("radius").toReal(), 10.0);
        titles << card->property("title").toString();
    }
    QCOMPARE(titles,
             QStringList({QStringLiteral("New Connection"), QStringLiteral("Import Connections"),
                          QStringLiteral("Export Connections")}));
}

void tst_QmlWelcomeWidget::contentColumnWidth_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<qreal>("columnWidth");
    // Every row fits a column that is the view width less 80, capped at 800: 600 gives 520, while
    // 880 and 1000 both give 800.
    QTest::newRow("narrow") << 600 << 520.0;
    QTest::newRow("exactly_880") << 880 << 800.0;
    QTest::newRow("wide") << 1000 << 800.0;
}

void tst_QmlWelcomeWidget::contentColumnWidth()
{
    QFETCH(int, viewWidth);
    QFETCH(qreal, columnWidth);

    WelcomeHost host;
    host.view.resize(viewWidth, 700);
    QVERIFY(host.show());
    QQuickItem *column = host.find("contentColumn");
    QVERIFY(column);
    QCOMPARE(column->width(), columnWidth);
    // The column is centred both ways within the 700-pixel-high view.
    QCOMPARE(column->x(), (viewWidth - columnWidth) / 2);
    QCOMPARE(column->y(), (700 - column->height()) / 2);
    // Three cards of width 225 take 675 pixels, which leaves 48 for what separates them in a row
    // 723 pixels wide.
    QCOMPARE(host.find("cardRow")->implicitWidth(), 723.0);
}

void tst_QmlWelcomeWidget::versionLine_data()
{
    QTest::addColumn<bool>("withApp");
    QTest::addColumn<QString>("text");
    // Without App the line shows only the "v" prefix.
    QTest::newRow("with_app") << true << QStringLiteral("v1.2.2");
    QTest::newRow("without_app") << false << QStringLiteral("v");
}

void tst_QmlWelcomeWidget::versionLine()
{
    QFETCH(bool, withApp);
    QFETCH(QString, text);

    // Any ReferenceError or TypeError warning fails the test, so the page has to handle a missing
    // App without throwing.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("ReferenceError|TypeError")));
    WelcomeHost host(withApp);
    QVERIFY(host.root());
    QCOMPARE(host.find("versionLine")->property("text").toString(), text);
}

void tst_QmlWelcomeWidget::cardsEmitTheirCommandOncePerLeftClick_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<int>("expectedSignal");
    // The last column indexes into the spies array, which is in the order new, import, export.
    QTest::newRow("new") << QByteArray("newConnectionCard") << 0;
    QTest::newRow("import") << QByteArray("importConnectionsCard") << 1;
    QTest::newRow("export") << QByteArray("exportConnectionsCard") << 2;
}

void tst_QmlWelcomeWidget::cardsEmitTheirCommandOncePerLeftClick()
{
    QFETCH(QByteArray, card);
    QFETCH(int, expectedSignal);

    WelcomeHost host;
    QVERIFY(host.show());
    QQuickItem *root = host.root();
    QSignalSpy newSpy(root, SIGNAL(newConnectionRequested()));
    QSignalSpy importSpy(root, SIGNAL(importConnectionRequested()));
    QSignalSpy exportSpy(root, SIGNAL(exportConnectionRequested()));
    QSignalSpy *spies[] = {&newSpy, &importSpy, &exportSpy};
    const QPoint target = centreOf(host.find(card.constData()));

    // Right and middle clicks come first and must emit nothing, so a count of one after all three
    // clicks comes from the left click alone.
    QTest::mouseClick(&host.view, Qt::RightButton, {}, target);
    QTest::mouseClick(&host.view, Qt::MiddleButton, {}, target);
    QTest::mouseClick(&host.view, Qt::LeftButton, {}, target);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(spies[i]->count(), i == expectedSignal ? 1 : 0);

    // Cards take no keyboard focus and ignore keys.
    QTest::keyClick(&host.view, Qt::Key_Return);
    // The key presses come after the click, so unchanged counts show that keys trigger no card.
    QTest::keyClick(&host.view, Qt::Key_Space);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(spies[i]->count(), i == expectedSignal ? 1 : 0);
}

void tst_QmlWelcomeWidget::cardHoverFeedback()
{
    WelcomeHost host;
    QVERIFY(host.show());
    QQuickItem *card = host.find("importConnectionsCard");
    const QPointF restingPlace = card->position();
    // Parks the pointer away from the cards so that the next move enters the card from outside.
    QTest::mouseMove(&host.view, QPoint(5, 5));

    QTest::mouseMove(&host.view, centreOf(card));
    // The border turns at once, the fill fades and the card rises.
    QTRY_COMPARE(QmlTestHost::colour(card, "border.color"), QColor("#555555"));
    // Right after the border has changed, the fill still has its resting value; the fade takes
    // time.
    QCOMPARE(card->property("color").value<QColor>(), QColor("#1e1e1e"));
    QTRY_COMPARE(card->property("color").value<QColor>(), QColor("#2d2d30"));
    QTRY_COMPARE(liftOf(card), -3.0);
    // The lift comes from a transform, so the card's layout position does not move.
    QCOMPARE(card->position(), restingPlace);

    // Leaving the card reverses all three changes.
    QTest::mouseMove(&host.view, QPoint(5, 5));
    QTRY_COMPARE(QmlTestHost::colour(card, "border.color"), QColor("#3c3c3c"));
    QTRY_COMPARE(card->property("color").value<QColor>(), QColor("#1e1e1e"));
    QTRY_COMPARE(liftOf(card), 0.0);
}

void tst_QmlWelcomeWidget::cardShowsIconOrPlaceholder_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("iconShown");

    // The SVG is written while the rows are being built, so its local file URL can go into the
    // last row.
    const QString drawn = m_files.filePath(QStringLiteral("drawn.svg"));
    QFile file(drawn);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"26\" height=\"26\">"
               "<circle cx=\"13\" cy=\"13\" r=\"10\" fill=\"#007acc\"/></svg>");
    file.close();

    // An empty icon and a qrc path that does not resolve both show the placeholder circle; only a
    // loadable file shows the image.
    QTest::newRow("no_icon") << QString() << false;
    QTest::newRow("missing_file") << QStringLiteral("qrc:/icons/no_such_icon.svg") << false;
    QTest::newRow("loadable_file") << QUrl::fromLocalFile(drawn).toString() << true;
}

void tst_QmlWelcomeWidget::cardShowsIconOrPlaceholder()
{
    QFETCH(QString, icon);
    QFETCH(bool, iconShown);

    QmlTestHost host;
    // Builds a single WelcomeCard on its own, outside any page. The icon string is spliced into a
    // QML string literal.
    QQuickItem *card = host.show("WelcomeWidget.WelcomeCard { title: \"T\"; desc: \"D\"; icon: \"" +
                                     icon.toUtf8() + "\" }",
                                 QSize(300, 200));
    QVERIFY(card);
    // Relies on fixed child positions: the icon row is the first child of the card's first child,
    // and its children are image, circle and title in that order.
    QQuickItem *iconRow = card->childItems().at(0)->childItems().at(0);
    QQuickItem *image = iconRow->childItems().at(0);
    QQuickItem *circle = iconRow->childItems().at(1);
    QQuickItem *title = iconRow->childItems().at(2);

    // QTRY, because an image's visibility can change only once it has loaded.
    QTRY_COMPARE(image->isVisible(), iconShown);
    QCOMPARE(circle->isVisible(), !iconShown);
    QCOMPARE(circle->size(), QSizeF(26, 26));
    QCOMPARE(circle->property("color").value<QColor>(), QColor("#2d2d30"));
    QQuickItem *shown = iconShown ? image : circle;
    QCOMPARE(shown->x(), 0.0);
    // The title sits at 26 + 14 = 40 whichever of the two is shown, so it does not shift when an
    // icon appears.
    QCOMPARE(title->x(), 26.0 + 14);
}

void tst_QmlWelcomeWidget::themeSwitchRecoloursWithoutReload()
{
    WelcomeHost host;
    QVERIFY(host.show());
    QQuickItem *root = host.root();
    QQuickItem *background = root->childItems().at(0);
    QQuickItem *card = host.find("newConnectionCard");
    QQuickItem *version = host.find("versionLine");

    // Switches to light in place; the root pointer staying the same shows that the page was not
    // reloaded.
    host.themeManager.setIsDark(false);
    QCOMPARE(host.root(), root);
    QCOMPARE(background->property("color").value<QColor>(), QColor("#f0f0f0"));
    QCOMPARE(version->property("color").value<QColor>(), QColor("#999999"));
    QCOMPARE(QmlTestHost::colour(card, "border.color"), QColor("#d0d0d0"));
    // The border and version colours change at once, while the fill fades, hence QTRY.
    QTRY_COMPARE(card->property("color").value<QColor>(), QColor("#ffffff"));
}

void tst_QmlWelcomeWidget::failsToLoadWithoutImportPath()
{
    WelcomeHost host(true, false);
    // Without the qrc:/ import path, the module import fails and no root object is created.
    QCOMPARE(host.view.status(), QQuickWidget::Error);
    QVERIFY(!host.root());
    QVERIFY(!host.view.errors().isEmpty());
    QVERIFY(host.view.errors().first().toString().contains(
        QLatin1String("module \"Vadrel\" is not installed")));
}

void tst_QmlWelcomeWidget::screenshots()
{
    WelcomeHost host;
    host.view.resize(1100, 700);
    QVERIFY(host.show());
    // Dark first and then light, in one view, so the second grab also checks switching at run
    // time.
    for (const bool dark : {true, false}) {
        host.themeManager.setIsDark(dark);
        // Let the card fills finish their fade.
        QTRY_COMPARE(host.find("newConnectionCard")->property("color").value<QColor>(),
                     QColor(dark ? "#1e1e1e" : "#ffffff"));
        // grabFramebuffer renders the QQuickWidget's own content offscreen.
        const QImage image = host.view.grabFramebuffer();
        QVERIFY(!image.isNull());
        const QString path = screenshotFolder() + (dark ? QStringLiteral("/welcome_dark.png")
                                                        : QStringLiteral("/welcome_light.png"));
        QVERIFY(image.save(path));
    }
}

QTEST_MAIN(tst_QmlWelcomeWidget)
#include "tst_QmlWelcomeWidget.moc"
