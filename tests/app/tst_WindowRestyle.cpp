#include "AppPrompts.h"
#include "AppTheme.h"
#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "MainWindow.h"
#include "QueryWidget.h"
#include "RecordingTableHost.h"
#include "ScriptedPrompts.h"
#include "TabPagesTheme.h"
#include "TableDesigner.h"
#include "TableDiagramView.h"
#include "ThemeManager.h"

#include <QAction>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Colours only the light theme has.
const QString lightBase = QStringLiteral("#ffffff");
const QString lightDeep = QStringLiteral("#f0f0f0");
const QString lightPanel = QStringLiteral("#f3f3f3");
const QString lightSurface = QStringLiteral("#e8e8e8");
const QString lightMuted = QStringLiteral("#6e6e6e");

QToolButton *button(QWidget *parent, const QString &name, const QString &iconFile = {})
{
    auto *made = new QToolButton(parent);
    made->setObjectName(name);
    if (!iconFile.isEmpty())
        made->setProperty("monochromeToolbarIcon", iconFile);
    parent->layout()->addWidget(made);
    return made;
}

// A database page as the page assembly names its parts: a toolbar with a themed and a plain
// button, a filter box whose icon action is not its first action, a bottom bar with a view
// switch, and an ER diagram.
QWidget *databasePageFixture(DatabaseBridge *bridge, const QString &type)
{
    auto *page = new QWidget;
    page->setProperty("type", type);
    auto *layout = new QVBoxLayout(page);
    auto *toolbar = new QWidget;
    toolbar->setObjectName("dbInfoToolbar");
    toolbar->setLayout(new QHBoxLayout);
    layout->addWidget(toolbar);
    button(toolbar, "refreshButton", "refresh.svg");
    button(toolbar, "plainButton");
    auto *search = new QLineEdit;
    search->setObjectName("dbInfoSearch");
    search->addAction(new QAction(search), QLineEdit::TrailingPosition);
    auto *searchIcon = new QAction(search);
    searchIcon->setObjectName("dbInfoSearchIcon");
    search->addAction(searchIcon, QLineEdit::LeadingPosition);
    toolbar->layout()->addWidget(search);
    auto *bottom = new QWidget;
    bottom->setObjectName("dbInfoStatusBar");
    bottom->setLayout(new QHBoxLayout);
    layout->addWidget(bottom);
    button(bottom, "dbInfoListViewButton", "table.svg");
    auto *diagram = new TableDiagramView;
    diagram->setDatabase("shop", bridge);
    layout->addWidget(diagram);
    return page;
}

// Makes icons that tell the size they were asked for.
struct IconRecorder
{
    QStringList made; // "file@size"

    QIcon operator()(const QString &path, int size)
    {
        made.append(path + QLatin1Char('@') + QString::number(size));
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }
};

// The declarations of the sheet's rule for `selector`; empty if it has none.
QString ruleOf(const QString &sheet, const QString &selector)
{
    const QString opening = selector + QStringLiteral(" {");
    const qsizetype start = sheet.indexOf(opening);
    if (start < 0 || (start > 0 && sheet.at(start - 1) != u' '))
        return {};
    const qsizetype from = start + opening.size();
    return sheet.mid(from, sheet.indexOf(u'}', from) - from);
}

QList<QSize> iconSizes(const QIcon &icon)
{
    return icon.availableSizes();
}

} // namespace

class tst_WindowRestyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void databasePagesTakeTheTheme();
    void themeSwitchRestylesWindowAndEveryTab();
};

void tst_WindowRestyle::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    ThemeManager::instance()->setIsDark(true);
}

void tst_WindowRestyle::cleanup()
{
    ThemeManager::instance()->setIsDark(true);
}

void tst_WindowRestyle::databasePagesTakeTheTheme()
{
    DatabaseBridge bridge;
    QTabWidget tabs;
    QWidget *page = databasePageFixture(&bridge, "db_info");
    QWidget *lookalike = databasePageFixture(&bridge, "table_data");
    tabs.addTab(lookalike, "orders");
    tabs.addTab(page, "shop");
    // A page whose filter box has no icon action still takes the rest.
    QWidget *bare = databasePageFixture(&bridge, "db_info");
    const QList<QAction *> bareActions = bare->findChild<QLineEdit *>("dbInfoSearch")->actions();
    for (QAction *action : bareActions)
        action->setObjectName(QString());
    tabs.addTab(bare, "crm");

    // The flag alone, without the switch's signal: what changes is this function's doing.
    AppTheme::setDark(false);
    IconRecorder recorder;
    refreshDatabaseInfoTabsTheme(&tabs, std::ref(recorder));
    AppTheme::setDark(true);

    for (QWidget *restyled : {page, bare}) {
        QVERIFY(restyled->styleSheet().contains("QWidget#dbInfoToolbar { background-color: " +
                                                lightSurface));
        QVERIFY(restyled->autoFillBackground());
        QCOMPARE(restyled->palette().color(QPalette::Window), QColor(lightBase));
        // The bottom bar's view switches are the smaller icons.
        QCOMPARE(iconSizes(restyled->findChild<QToolButton *>("refreshButton")->icon()),
                 QList<QSize>{QSize(16, 16)});
        QCOMPARE(iconSizes(restyled->findChild<QToolButton *>("dbInfoListViewButton")->icon()),
                 QList<QSize>{QSize(14, 14)});
        QVERIFY(restyled->findChild<QToolButton *>("plainButton")->icon().isNull());
        auto *diagramView = restyled->findChild<QGraphicsView *>("dbInfoDiagram");
        QCOMPARE(diagramView->backgroundBrush().color(), QColor(lightBase));
    }
    const QList<QAction *> searchActions = page->findChild<QLineEdit *>("dbInfoSearch")->actions();
    QVERIFY(searchActions.at(0)->icon().isNull());
    QCOMPARE(iconSizes(searchActions.at(1)->icon()), QList<QSize>{QSize(16, 16)});

    QCOMPARE(recorder.made,
             (QStringList{":/icons/refresh.svg@16", ":/icons/table.svg@14", ":/icons/search.svg@16",
                          ":/icons/refresh.svg@16", ":/icons/table.svg@14"}));

    // A page of another type is left as it was, though it has the same parts.
    QVERIFY(lookalike->styleSheet().isEmpty());
    QVERIFY(lookalike->findChild<QToolButton *>("refreshButton")->icon().isNull());
}

void tst_WindowRestyle::themeSwitchRestylesWindowAndEveryTab()
{
    DatabaseBridge bridge; // never connected: the pages only need one to exist
    MainWindow window(std::make_unique<AppPrompts>());
    ScriptedPrompts prompts;
    auto *query = new QueryWidget(&bridge, "local", {{"local", &bridge}}, "shop", {"shop"});
    auto *viewer = new DataTableViewer("shop", "orders", &bridge, nullptr);
    auto *designer = new TableDesigner("shop", "orders", &bridge, nullptr);
    auto *databasePage = new DatabasePage("shop", std::make_shared<RecordingTableHost>(&bridge));
    window.focusOrAddTab(query, "Query 1", "query_editor", "shop", "", nullptr);
    window.focusOrAddTab(viewer, "orders", "table_data", "shop", "orders", nullptr);
    window.focusOrAddTab(designer, "Design: orders", "table_design", "shop", "orders", nullptr);
    window.focusOrAddTab(databasePage, "shop", "db_info", "shop", "", nullptr);

    // The pages follow the theme on their own as well; cut that, so that what changes below is
    // the window's doing.
    QMap<QWidget *, QString> darkSheets;
    for (QWidget *page : {static_cast<QWidget *>(query), static_cast<QWidget *>(viewer),
                          static_cast<QWidget *>(designer), static_cast<QWidget *>(databasePage)}) {
        QObject::disconnect(ThemeManager::instance(), nullptr, page, nullptr);
        darkSheets.insert(page, page->styleSheet());
    }

    ThemeManager::instance()->setIsDark(false);

    // The window styles its frame from one sheet, a rule for each part.
    const QString frame = window.styleSheet();
    QVERIFY(ruleOf(frame, "#centralWidget, #centralWidget *").contains(lightBase));
    QVERIFY(ruleOf(frame, "#leftPanel, #leftPanel *").contains(lightDeep));
    QVERIFY(ruleOf(frame, "QLineEdit#searchEdit").contains(lightBase));
    auto *tree = window.findChild<QTreeWidget *>("connectionTree");
    QVERIFY(ruleOf(frame, "QTreeWidget#connectionTree").contains(lightDeep));
    QCOMPARE(tree->palette().color(QPalette::Base), QColor(lightDeep));
    QVERIFY(ruleOf(frame, "#tabWidget QTabBar::tab").contains(lightPanel));
    QVERIFY(ruleOf(frame, "QToolBar#mainToolbar").contains(lightSurface));
    QVERIFY(ruleOf(frame, "QMenu#connectionMenu, QMenu#settingsMenu").contains(lightSurface));
    QVERIFY(ruleOf(frame, "QMainWindow > QStatusBar").contains(lightMuted));

    for (auto it = darkSheets.cbegin(); it != darkSheets.cend(); ++it)
        QVERIFY2(!it.key()->styleSheet().isEmpty() && it.key()->styleSheet() != it.value(),
                 it.key()->metaObject()->className());
    QVERIFY(databasePage->styleSheet().contains("QWidget#dbInfoToolbar { background-color: " +
                                                lightSurface));
}

QTEST_MAIN(tst_WindowRestyle)
#include "tst_WindowRestyle.moc"
