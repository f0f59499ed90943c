/*
 * Tests the welcome page: its fixed texts, which signal each card emits when clicked, the cards'
 * fixed size and centring at two window widths, and a dark-to-light theme switch that must restyle
 * the existing widgets without recreating them. The helpers find cards and labels by object name.
 * They read colours from the palette after polishing, so each check sees what the style sheet
 * applied. The theme test changes the shared ThemeManager and puts it back to dark when it ends.
 */
#include "AppTheme.h"
#include "ThemeManager.h"
#include "WelcomeWidget.h"

#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The cards from left to right.
QList<QFrame *> cardsOf(const WelcomeWidget &page)
{
    // findChildren returns children in creation order, not screen order. Sorting by global x makes
    // index 0 the leftmost card, and the click test relies on that to line card indexes up with
    // its spies.
    QList<QFrame *> cards = page.findChildren<QFrame *>(QStringLiteral("welcomeCard"));
    std::sort(cards.begin(), cards.end(), [](const QFrame *a, const QFrame *b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return cards;
}

// findChild searches recursively, so a card's labels are found however deeply its layout nests
// them.
QLabel *labelNamed(const QWidget &parent, const char *name)
{
    return parent.findChild<QLabel *>(QLatin1String(name));
}

// The colours the page's style sheet gives a widget, as it paints them.
QString backgroundOf(QWidget *widget)
{
    // Polishing first makes the style sheet's colours land in the palette. Reading it before that
    // would return the widget's unstyled colours.
    widget->ensurePolished();
    return widget->palette().color(widget->backgroundRole()).name();
}

QString textOf(QWidget *widget)
{
    // Same polish-then-read step as backgroundOf, but using the foreground role, which labels
    // paint their text with.
    widget->ensurePolished();
    return widget->palette().color(widget->foregroundRole()).name();
}

} // namespace

class tst_WelcomeWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsNameVersionAndCards();
    void clickAnywhereOnACardEmitsItsSignalOnce_data();
    void clickAnywhereOnACardEmitsItsSignalOnce();
    void cardsKeepTheirSizeAndStayCentred();
    void themeSwitchRestylesInPlace();
};

void tst_WelcomeWidget::initTestCase()
{
    // Test mode makes QStandardPaths return test-only locations, so anything the page reads or
    // writes there stays away from the user's real files.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_WelcomeWidget::showsNameVersionAndCards()
{
    WelcomeWidget page;
    QCOMPARE(labelNamed(page, "welcomeTitle")->text(), QStringLiteral("Vadrel"));
    QCOMPARE(labelNamed(page, "welcomeSubtitle")->text(),
             QStringLiteral("Native database management, compact, and powerful."));
    QCOMPARE(labelNamed(page, "welcomeVersion")->text(), QStringLiteral("v1.2.2"));
    QVERIFY(!labelNamed(page, "welcomeFooter")->text().isEmpty());

    QStringList titles;
    QStringList descriptions;
    // These cards are not sorted, so the expected lists below also fix the creation order as new,
    // import, export.
    const QList<QFrame *> cards = page.findChildren<QFrame *>(QStringLiteral("welcomeCard"));
    for (const QFrame *card : cards) {
        titles << labelNamed(*card, "welcomeCardTitle")->text();
        descriptions << labelNamed(*card, "welcomeCardDesc")->text();
    }
    QCOMPARE(titles,
             (QStringList{QStringLiteral("New Connection"), QStringLiteral("Import Connection"),
                          QStringLiteral("Export Connections")}));
    QCOMPARE(descriptions, (QStringList{QStringLiteral("Start a fresh database session."),
                                        QStringLiteral("Reload existing setup connections."),
                                        QStringLiteral("Backup your connections to a file.")}));
}

void tst_WelcomeWidget::clickAnywhereOnACardEmitsItsSignalOnce_data()
{
    // Each row pairs a card index from 0 to 2 with a point in that card's own coordinates, and
    // every point lies inside the 240x140 card. For example, (3, 136) sits just inside the
    // bottom-left corner.
    QTest::addColumn<int>("card");
    QTest::addColumn<QPoint>("position");
    const char *names[] = {"new", "import", "export"};
    for (int card = 0; card < 3; ++card) {
        const char *name = names[card];
        QTest::addRow("%s_centre", name) << card << QPoint(120, 70);
        QTest::addRow("%s_icon", name) << card << QPoint(36, 36);
        QTest::addRow("%s_title", name) << card << QPoint(100, 36);
        QTest::addRow("%s_description", name) << card << QPoint(40, 90);
        QTest::addRow("%s_margin_corner", name) << card << QPoint(3, 136);
    }
}

void tst_WelcomeWidget::clickAnywhereOnACardEmitsItsSignalOnce()
{
    QFETCH(int, card);
    QFETCH(QPoint, position);

    WelcomeWidget page;
    // The three 240-wide cards and their two 25-pixel gaps span 770 pixels, so a 1000-wide page
    // shows every card in full.
    page.resize(1000, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QSignalSpy newSpy(&page, &WelcomeWidget::newConnectionRequested);
    QSignalSpy importSpy(&page, &WelcomeWidget::importConnectionRequested);
    QSignalSpy exportSpy(&page, &WelcomeWidget::exportConnectionRequested);
    const QList<QSignalSpy *> spies{&newSpy, &importSpy, &exportSpy};

    // Clicking through the window lets Qt deliver the click to whatever lies at that point.
    const QPoint inWindow = cardsOf(page).at(card)->mapTo(&page, position);
    QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);

    // The spies are in card order, so only the clicked card's spy may record one emission. For
    // card 1 the expected counts are 0, 1, 0.
    for (int i = 0; i < spies.size(); ++i)
        QCOMPARE(spies.at(i)->count(), i == card ? 1 : 0);
}

void tst_WelcomeWidget::cardsKeepTheirSizeAndStayCentred()
{
    WelcomeWidget page;
    // The same page is resized, so the second width checks that the layout reflows rather than
    // being built fresh.
    for (const int width : {900, 1600}) {
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<QFrame *> cards = cardsOf(page);
        QCOMPARE(cards.size(), 3);
        QList<QRect> rects;
        for (QFrame *card : cards) {
            QCOMPARE(card->size(), QSize(240, 140));
            rects << QRect(card->mapTo(&page, QPoint()), card->size());
            const QLabel *title = labelNamed(*card, "welcomeCardTitle");
            QVERIFY2(title->width() >= title->sizeHint().width(), qPrintable(title->text()));
        }
        // QRect::right() is left + width - 1, so subtracting it and 1 more counts the pixels
        // strictly between two cards. A right edge of 264 and a next left of 290 give 25.
        QCOMPARE(rects.at(1).left() - rects.at(0).right() - 1, 25);
        QCOMPARE(rects.at(2).left() - rects.at(1).right() - 1, 25);
        const int leftGap = rects.first().left();
        // At width 900 the row leaves 900 - 770 = 130 pixels, so 65 on each side. The tolerance of
        // 1 allows for an odd remainder.
        const int rightGap = width - rects.last().right() - 1;
        QVERIFY2(qAbs(leftGap - rightGap) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(leftGap).arg(rightGap)));
    }
}

void tst_WelcomeWidget::themeSwitchRestylesInPlace()
{
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(true);
    WelcomeWidget page;
    const QList<QObject *> childrenBefore = page.findChildren<QObject *>();
    const QList<QFrame *> cards = cardsOf(page);
    QCOMPARE(backgroundOf(&page), QStringLiteral("#121212"));
    QCOMPARE(backgroundOf(cards.first()), QStringLiteral("#1e1e1e"));
    QCOMPARE(textOf(labelNamed(page, "welcomeTitle")), QStringLiteral("#e0e0e0"));

    theme->setIsDark(false);
    // Equal lists of the same object pointers in the same order show the switch restyled the
    // existing children instead of rebuilding them.
    QCOMPARE(page.findChildren<QObject *>(), childrenBefore);
    QCOMPARE(backgroundOf(&page), QStringLiteral("#f0f0f0"));
    for (QFrame *card : cards) {
        QCOMPARE(backgroundOf(card), QStringLiteral("#ffffff"));
        QCOMPARE(textOf(labelNamed(*card, "welcomeCardTitle")), QStringLiteral("#1e1e1e"));
        QCOMPARE(textOf(labelNamed(*card, "welcomeCardDesc")), QStringLiteral("#999999"));
    }
    for (const char *name : {"welcomeSubtitle", "welcomeVersion", "welcomeFooter"})
        QCOMPARE(textOf(labelNamed(page, name)), QStringLiteral("#999999"));
    // ThemeManager is shared by the whole process, so the test restores dark to keep its change
    // from reaching later tests.
    theme->setIsDark(true);
}

QTEST_MAIN(tst_WelcomeWidget)
#include "tst_WelcomeWidget.moc"
