/*
 * Checks the AppTabBar QML component by loading it in a QmlTestHost window and reading properties
 * back from the created items. The helpers find the tab delegates by the isActive property they
 * carry and then reach into each delegate by objectName or by child position. Each test builds its
 * own host, so no state carries over between tests. Any warning printed while a test runs fails
 * that test. The tests cover tab width and title, which tab shows as active, which signal a click
 * emits, hover colours, and the bar with no tabs.
 */
#include "QmlTestHost.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <algorithm>

namespace {

// Dark theme values.
const QColor bgBase("#1e1e1e"), bgPanel("#252526"), bgSurface("#2d2d30"), bgHover("#4e4e52");
const QColor accent("#007acc"), textPrimary("#e0e0e0"), textMuted("#888888");

// Three tabs, with only the third one not closeable; the trailing "; " lets callers add more
// properties after this fragment inside the same object literal.
const QByteArray threeTabs =
    "tabModel: [{ title: \"orders\", type: \"table_data\", closeable: true },"
    "{ title: \"Query 1\", type: \"query_editor\", closeable: true },"
    "{ title: \"shop\", type: \"db_info\", closeable: false }]; ";

// The tab items in display order.
QList<QQuickItem *> tabsOf(QQuickItem *bar)
{
    // Without a child named tabList this is null, and the next line dereferences it.
    QQuickItem *list = bar->findChild<QQuickItem *>(QStringLiteral("tabList"));
    QList<QQuickItem *> tabs;
    // Only delegates expose isActive, so testing for that property skips any other items placed in
    // the list's content item.
    for (QQuickItem *child : QmlTestHost::item(list, "contentItem")->childItems()) {
        if (child->property("isActive").isValid())
            tabs << child;
    }
    // childItems() follows creation order rather than layout, so sorting by x gives left-to-right
    // display order.
    std::sort(tabs.begin(), tabs.end(),
              [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
    return tabs;
}

QQuickItem *childNamed(QQuickItem *item, const char *name)
{
    return item->findChild<QQuickItem *>(QString::fromLatin1(name));
}

QQuickItem *backgroundOf(QQuickItem *tab)
{
    // Depends on child order inside the delegate: the background comes first and the active bar
    // second; at() asserts if the delegate has fewer children.
    return tab->childItems().at(0);
}

QQuickItem *activeBarOf(QQuickItem *tab)
{
    return tab->childItems().at(1);
}

QPoint centreOf(const QQuickItem *item)
{
    // Returns the item's centre in window coordinates, rounded to whole pixels, because QTest
    // mouse functions take integer points.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class tst_AppTabBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tabWidthTitleAndCloseButton_data();
    void tabWidthTitleAndCloseButton();
    void activeTabFollowsCurrentTab_data();
    void activeTabFollowsCurrentTab();
    void clicksReportTheirTabOnly();
    void hoverColours();
    void emptyBarShowsOnlyItsLine();
};

void tst_AppTabBar::initTestCase()
{
    // Turns on hover effects so that the synthetic mouse moves in hoverColours reach the hover
    // handlers.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_AppTabBar::init()
{
    // The pattern matches any message, so a single QML warning of any kind during a test counts as
    // a failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_AppTabBar::tabWidthTitleAndCloseButton_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("closeShown");
    // extra is the padding added to the label's implicit width; 54 when room is left for the close
    // button and 32 when it is not.
    QTest::addColumn<int>("extra");

    const QByteArray longTitle = "\"customer_order_line_items_archive_2019\"";
    QTest::newRow("closeable") << "{ title: " + longTitle + ", closeable: true }"
                               << QStringLiteral("customer_order_line_items_archive_2019") << true
                               << 54;
    QTest::newRow("not_closeable")
        << "{ title: " + longTitle + ", closeable: false }"
        << QStringLiteral("customer_order_line_items_archive_2019") << false << 32;
    // The close button shows, yet the width leaves no room for it.
    QTest::newRow("closeable_missing")
        << "{ title: " + longTitle + " }"
        << QStringLiteral("customer_order_line_items_archive_2019") << true << 32;
    // A truthy non-boolean also reserves the close button's room, exactly as true does.
    QTest::newRow("closeable_truthy")
        << "{ title: " + longTitle + ", closeable: 1 }"
        << QStringLiteral("customer_order_line_items_archive_2019") << true << 54;
    // An empty title falls back to the text "Untitled" and does not change the padding.
    QTest::newRow("empty_title") << QByteArray("{ title: \"\", closeable: true }")
                                 << QStringLiteral("Untitled") << true << 54;
    // With neither title nor closeable, the label reads "Untitled" and the close button shows, yet
    // the width uses the 32 padding, as in closeable_missing.
    QTest::newRow("missing_title")
        << QByteArray("{ type: \"query_editor\" }") << QStringLiteral("Untitled") << true << 32;
    // Markup is expected back unchanged, and the next test also requires the label's textFormat to
    // be PlainText.
    QTest::newRow("markup_title_shown_as_text")
        << QByteArray("{ title: \"<b>x</b>\", closeable: false }") << QStringLiteral("<b>x</b>")
        << false << 32;
}

void tst_AppTabBar::tabWidthTitleAndCloseButton()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, label);
    QFETCH(bool, closeShown);
    QFETCH(int, extra);

    QmlTestHost host;
    // The window is 60 high while the bar should measure 36, so the bar's height comes from the
    // component and not from the window.
    QQuickItem *bar = host.show("AppTabBar { width: 600; tabModel: [" + entry + "] }", {600, 60});
    QVERIFY(bar);
    QCOMPARE(bar->height(), 36.0);
    const QList<QQuickItem *> tabs = tabsOf(bar);
    QCOMPARE(tabs.size(), 1);
    QQuickItem *tab = tabs.first();
    QQuickItem *title = childNamed(tab, "tabLabel");
    QCOMPARE(title->property("text").toString(), label);
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(childNamed(tab, "closeButton")->isVisible(), closeShown);
    QCOMPARE(tab->height(), 36.0);
    // Width is the label's width plus padding, with a 100 minimum: a 250-wide label gives 304 when
    // closeable and 282 when not, while a 40-wide label gives 100 either way.
    QCOMPARE(tab->width(), qMax(100.0, title->implicitWidth() + extra));
}

void tst_AppTabBar::activeTabFollowsCurrentTab_data()
{
    QTest::addColumn<int>("currentTab");
    QTest::newRow("none") << -1;
    QTest::newRow("first") << 0;
    QTest::newRow("last") << 2;
    // For -1 and 3 no index matches, so every tab must show the inactive look.
    QTest::newRow("beyond_the_last") << 3;
}

void tst_AppTabBar::activeTabFollowsCurrentTab()
{
    QFETCH(int, currentTab);

    QmlTestHost host;
    QQuickItem *bar = host.show("AppTabBar { width: 600; " + threeTabs +
                                    "currentTab: " + QByteArray::number(currentTab) + " }",
                                {600, 60});
    QVERIFY(bar);
    const QList<QQuickItem *> tabs = tabsOf(bar);
    QCOMPARE(tabs.size(), 3);
    for (int i = 0; i < tabs.size(); ++i) {
        // Compares active state, both colours and font weight together, so a tab cannot pass on
        // one of them alone.
        const bool active = i == currentTab;
        QQuickItem *title = childNamed(tabs[i], "tabLabel");
        QCOMPARE(tabs[i]->property("isActive").toBool(), active);
        QCOMPARE(backgroundOf(tabs[i])->property("color").value<QColor>(),
                 active ? bgBase : bgPanel);
        QCOMPARE(activeBarOf(tabs[i])->property("color").value<QColor>(),
                 active ? accent : QColor(Qt::transparent));
        QCOMPARE(title->property("color").value<QColor>(), active ? textPrimary : textMuted);
        QCOMPARE(title->property("font").value<QFont>().weight(),
                 active ? QFont::DemiBold : QFont::Normal);
    }
}

void tst_AppTabBar::clicksReportTheirTabOnly()
{
    QmlTestHost host;
    QQuickItem *bar =
        host.show("AppTabBar { width: 600; currentTab: 0; " + threeTabs + "}", {600, 60});
    QVERIFY(bar);
    // QML-declared signals are reached through the string-based SIGNAL form, since no C++ member
    // pointer exists for them.
    QSignalSpy clicked(bar, SIGNAL(tabClicked(int)));
    QSignalSpy closeRequested(bar, SIGNAL(tabCloseRequested(int)));
    const QList<QQuickItem *> tabs = tabsOf(bar);
    // Turning the QJSValue into a QVariant lets the model before and after the clicks be compared
    // by value.
    const auto modelOf = [bar] {
        return bar->property("tabModel").value<QJSValue>().toVariant();
    };
    const QVariant modelBefore = modelOf();
    QCOMPARE(modelBefore.toList().size(), 3);

    // Outside the close button: a plain click on the tab.
    const QPoint onLabel = centreOf(childNamed(tabs[1], "tabLabel"));
    // Moving first delivers hover before the press, the way a real pointer would.
    QTest::mouseMove(host.window(), onLabel);
    QTest::mouseClick(host.window(), Qt::LeftButton, {}, onLabel);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
    QCOMPARE(closeRequested.count(), 0);

    // On the "×": only the close request.
    const QPoint onClose = centreOf(childNamed(tabs[1], "closeButton"));
    QTest::mouseMove(host.window(), onClose);
    QTest::mouseClick(host.window(), Qt::LeftButton, {}, onClose);
    QCOMPARE(closeRequested.count(), 1);
    QCOMPARE(closeRequested.at(0).at(0).toInt(), 1);
    QCOMPARE(clicked.count(), 1);

    // The owner decides: nothing changes by itself.
    QCOMPARE(bar->property("currentTab").toInt(), 0);
    // The bar only reports clicks: its model, its current index and its tab count all stay as they
    // were.
    QCOMPARE(modelOf(), modelBefore);
    QCOMPARE(tabsOf(bar).size(), 3);
}

void tst_AppTabBar::hoverColours()
{
    QmlTestHost host;
    QQuickItem *bar =
        host.show("AppTabBar { width: 600; currentTab: 0; " + threeTabs + "}", {600, 60});
    QVERIFY(bar);
    const QList<QQuickItem *> tabs = tabsOf(bar);
    QQuickItem *close = childNamed(tabs[1], "closeButton");
    QQuickItem *cross = close->childItems().at(0);
    // Places the pointer at a fixed point first, so the moves that follow start from a known
    // position.
    QTest::mouseMove(host.window(), QPoint(590, 30));

    QTest::mouseMove(host.window(), centreOf(childNamed(tabs[1], "tabLabel")));
    // QTRY_COMPARE keeps running the event loop until the value matches or times out, so a hover
    // colour that arrives after the move still passes.
    QTRY_COMPARE(backgroundOf(tabs[1])->property("color").value<QColor>(), bgSurface);
    QCOMPARE(close->property("color").value<QColor>(), QColor(Qt::transparent));
    QCOMPARE(cross->property("color").value<QColor>(), textMuted);

    // The tab stays hovered while the pointer rests on its close button.
    QTest::mouseMove(host.window(), centreOf(close));
    QTRY_COMPARE(close->property("color").value<QColor>(), bgHover);
    QCOMPARE(cross->property("color").value<QColor>(), textPrimary);
    QCOMPARE(backgroundOf(tabs[1])->property("color").value<QColor>(), bgSurface);

    // The active tab keeps its colour under the pointer.
    QTest::mouseMove(host.window(), centreOf(childNamed(tabs[0], "tabLabel")));
    // Leaving tab 1 returns it to the panel colour, while the hovered active tab keeps the base
    // colour.
    QTRY_COMPARE(backgroundOf(tabs[1])->property("color").value<QColor>(), bgPanel);
    QCOMPARE(backgroundOf(tabs[0])->property("color").value<QColor>(), bgBase);
    // The close button's hover colour clears once the pointer has left its tab.
    QTRY_COMPARE(close->property("color").value<QColor>(), QColor(Qt::transparent));
}

void tst_AppTabBar::emptyBarShowsOnlyItsLine()
{
    QmlTestHost host;
    QQuickItem *bar = host.show("AppTabBar { width: 400 }", {400, 60});
    QVERIFY(bar);
    QCOMPARE(tabsOf(bar).size(), 0);
    QCOMPARE(bar->property("color").value<QColor>(), bgBase);
    // The bottom line is taken to be the bar's first child.
    QQuickItem *line = bar->childItems().at(0);
    QCOMPARE(line->height(), 1.0);
    // At 1 pixel high and y 35, the line fills the last row of the 36-high bar.
    QCOMPARE(line->y(), 35.0);
    QCOMPARE(line->property("color").value<QColor>(), QColor("#3c3c3c"));
}

QTEST_MAIN(tst_AppTabBar)
#include "tst_AppTabBar.moc"
