// Renders the welcome page and a populated connection tree in both themes and saves the images
// to $VADREL_SCREENSHOT_DIR (or a temporary folder), so the look can be reviewed by eye. The
// checks below are the colours that must come out of the real style sheets and painters.

#include "AppTheme.h"
#include "ConnectionTree.h"
#include "ConnectionTreeDelegate.h"
#include "ThemeManager.h"
#include "WelcomeWidget.h"

#include <QApplication>
#include <QHoverEvent>
#include <QIcon>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The tree's look inside the main window's left panel.
const char treeStyleSheet[] =
    "QTreeWidget { background-color: %1; border: none; outline: none; font-size: 13px; "
    "show-decoration-selected: 0; selection-background-color: transparent; selection-color: %4; "
    "padding: 0 8px 0 10px; } "
    "QTreeWidget::item { padding: 3px 5px; border: none; background: transparent; } "
    "QTreeWidget::item:selected { background: transparent; color: %4; } "
    "QTreeWidget::item:hover:!selected { background: transparent; } "
    "QTreeWidget::branch { background: transparent; border: none; } "
    "QTreeWidget::branch:hover, QTreeWidget::branch:selected, "
    "QTreeWidget::branch:selected:active, QTreeWidget::branch:selected:!active, "
    "QTreeWidget::branch:has-siblings, QTreeWidget::branch:has-siblings:selected, "
    "QTreeWidget::branch:adjoins-item, QTreeWidget::branch:adjoins-item:selected, "
    "QTreeWidget::branch:!has-children, QTreeWidget::branch:!has-children:selected { "
    "background: transparent; } "
    "QTreeWidget::branch:has-children:closed { image: url(:/icons/chevron_right_small.svg); } "
    "QTreeWidget::branch:has-children:open { image: url(:/icons/chevron_down_small.svg); } ";

// Adds a child under parent with the given text in column 0. A non-null icon names a file in the
// :/icons resources. A kind of 0 or more is stored under Qt::UserRole. A null icon or a negative
// kind leaves that part unset, as for the loading row.
QTreeWidgetItem *item(QTreeWidgetItem *parent, const QString &text, const char *icon, int kind)
{
    auto *node = new QTreeWidgetItem(parent);
    node->setText(0, text);
    if (icon)
        node->setIcon(0, QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    if (kind >= 0)
        node->setData(0, Qt::UserRole, kind);
    return node;
}

// A fixed-size panel holding a ConnectionTree styled as in the main window's left panel. It is
// filled with nested rows, one table is made current, and another is kept for hovering.
struct TreePanel
{
    QWidget panel;
    ConnectionTree *tree;
    QTreeWidgetItem *selected;
    QTreeWidgetItem *hovered;

    TreePanel()
    {
        using namespace AppTheme;
        panel.resize(280, 470);
        panel.setStyleSheet(QStringLiteral("background-color: %1;").arg(QString(bgDeep)));
        auto *layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 10, 0, 0);
        tree = new ConnectionTree(&panel);
        tree->setHeaderHidden(true);
        tree->setIndentation(18);
        tree->setUniformRowHeights(true);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setItemDelegate(new ConnectionTreeDelegate(tree));
        // The palette's Highlight is AppTheme::selectionBg, the colour the selected row's
        // background is later compared with.
        QPalette palette = tree->palette();
        palette.setColor(QPalette::Base, QColor(QString(bgDeep)));
        palette.setColor(QPalette::Text, QColor(QString(textPrimary)));
        palette.setColor(QPalette::Highlight, QColor(QString(selectionBg)));
        palette.setColor(QPalette::HighlightedText, QColor(QString(selectionText)));
        tree->setPalette(palette);
        // QString::arg fills the lowest-numbered marker left: bgDeep replaces %1, then
        // selectionText replaces every %4.
        tree->setStyleSheet(
            QString::fromLatin1(treeStyleSheet).arg(QString(bgDeep)).arg(QString(selectionText)));
        layout->addWidget(tree);

        QTreeWidgetItem *root = tree->invisibleRootItem();
        QTreeWidgetItem *group = item(root, QStringLiteral("Production"), "folder", 3);
        QTreeWidgetItem *shop = item(group, QStringLiteral("Shop"), "connection_active", 0);
        QTreeWidgetItem *sales = item(shop, QStringLiteral("sales"), "database_active", 1);
        item(sales, QStringLiteral("customers"), "table", 2);
        selected = item(sales, QStringLiteral("orders"), "table_active", 2);
        hovered = item(sales, QStringLiteral("order_items"), "table", 2);
        item(sales, QStringLiteral("products"), "table", 2);
        item(shop, QStringLiteral("archive"), "database", 1);
        item(shop, QStringLiteral("information_schema"), "database", 1);
        item(group, QStringLiteral("Analytics"), "connection", 0);
        item(root, QStringLiteral("Reports"), "folder", 3);
        item(root, QStringLiteral("Local MariaDB"), "connection", 0);
        QTreeWidgetItem *staging = item(root, QStringLiteral("Staging"), "connection", 0);
        item(staging, QStringLiteral("Loading databases..."), nullptr, -1);
        // Rows under a collapsed parent have an empty visualItemRect, so everything is expanded
        // before the selected and hovered rows are measured.
        tree->expandAll();
        tree->setCurrentItem(selected);
    }

    // Sends a HoverMove straight to the viewport at the centre of the hovered row, with no real
    // mouse, so the next grab paints that row in its hover state.
    void hover()
    {
        const QPoint at = tree->visualItemRect(hovered).center();
        QHoverEvent event(QEvent::HoverMove, at, at, QPoint(0, 0));
        QCoreApplication::sendEvent(tree->viewport(), &event);
    }

    QColor rowBackground(QTreeWidgetItem *row, const QImage &shot) const
    {
        const QRect rect = tree->visualItemRect(row);
        // Right of the text, inside the rounded background.
        const QPoint inTree(rect.right() - 4, rect.center().y());
        // mapTo moves the point into panel coordinates. The device pixel ratio then scales it,
        // because grab() on a high-DPI screen yields more pixels than logical points: at ratio 2,
        // a point at (100, 40) is read at (200, 80).
        return shot.pixelColor(tree->viewport()->mapTo(&panel, inTree) * shot.devicePixelRatio());
    }
};

} // namespace

class tst_AppScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screens_data();
    void screens();

private:
    // m_temporary is used only when VADREL_SCREENSHOT_DIR is unset or empty, and QTemporaryDir
    // removes its folder when the test object is destroyed.
    QString m_folder;
    QTemporaryDir m_temporary;
};

void tst_AppScreens::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_folder = qEnvironmentVariable("VADREL_SCREENSHOT_DIR");
    if (m_folder.isEmpty())
        m_folder = m_temporary.path();
    // mkpath also succeeds for a folder that already exists.
    QVERIFY(QDir().mkpath(m_folder));
}

void tst_AppScreens::screens_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void tst_AppScreens::screens()
{
    QFETCH(bool, dark);
    ThemeManager *theme = ThemeManager::instance();
    // The application is restyled before any widget below is created, so the welcome page and the
    // tree both take this row's theme.
    theme->setIsDark(dark);
    theme->applyToApp(qApp);
    const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");

    WelcomeWidget page;
    page.resize(1100, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage welcome = page.grab().toImage();
    QVERIFY(welcome.save(m_folder + QStringLiteral("/welcome_%1.png").arg(suffix)));
    // The corner pixel must be the theme's bgDeep, compared as the #rrggbb name that
    // QColor::name() gives.
    QCOMPARE(welcome.pixelColor(5, 5).name(), QString(AppTheme::bgDeep));

    TreePanel panel;
    panel.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.panel));
    // Hovering only after the window is exposed means the rows are laid out when visualItemRect is
    // read.
    panel.hover();
    const QImage tree = panel.panel.grab().toImage();
    QVERIFY(tree.save(m_folder + QStringLiteral("/tree_%1.png").arg(suffix)));
    // The selected row must show selectionBg and the hovered row accentMuted. The point read lies
    // right of the text, so it hits the background rather than a glyph.
    QCOMPARE(panel.rowBackground(panel.selected, tree).name(), QString(AppTheme::selectionBg));
    QCOMPARE(panel.rowBackground(panel.hovered, tree).name(), QString(AppTheme::accentMuted));

    // ThemeManager is shared, so each row leaves it dark and the light row does not carry into
    // what runs next.
    theme->setIsDark(true);
}

QTEST_MAIN(tst_AppScreens)
#include "tst_AppScreens.moc"
