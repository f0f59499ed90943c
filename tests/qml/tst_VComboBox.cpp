/*
 * Checks how VComboBox looks in each state: its colours, border width and text inset. It also
 * checks the popup's size and position, that its list holds entries only while open, the
 * highlighted entry's colour, eliding of long text, the arrow's place, and recolouring on a theme
 * switch. Helpers build a model literal and dig the popup and its list view out through
 * QmlTestHost::read. openPopup opens the popup and waits until it is open. Each test makes its own
 * host and shown box at boxAt, so no popup or focus state carries over.
 */
#include "QmlTestHost.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

namespace {

enum class State { Rest, Hovered, Pressed, Focused, Disabled };

// Dark theme values.
const QColor bgControl("#3e3e42"), bgHover("#4e4e52"), bgSurface("#2d2d30");
const QColor border("#3c3c3c"), borderFocus("#007acc"), accent("#007acc");
const QColor textPrimary("#e0e0e0"), textMuted("#888888"), textDisabled("#555555");

// Box at 20,20 and 160 wide; boxCentre is x 20+160/2=100 and y 20+15=35, taking the box as 30
// tall, the same height the popup's y of 30 relies on.
const QByteArray boxAt = "x: 20; y: 20; width: 160; ";
const QPoint boxCentre(100, 35);
// A point off the box, used to move the pointer away before hovering.
const QPoint outside(5, 200);

// modelOf(2) gives `model: ["entry0","entry1"]; ` and 0 gives an empty array;
// highlightedEntryTakesAccent parses the index back out of the "entryN" text.
QByteArray modelOf(int entries)
{
    QByteArrayList names;
    for (int i = 0; i < entries; ++i)
        names << "\"entry" + QByteArray::number(i) + '"';
    return "model: [" + names.join(',') + "]; ";
}

QObject *popupOf(QObject *box)
{
    return QmlTestHost::read(box, "popup").value<QObject *>();
}

// The popup's contentItem, treated here as the list view: the tests read its model and count.
QObject *listOf(QObject *box)
{
    return QmlTestHost::read(popupOf(box), "contentItem").value<QObject *>();
}

// Calls the popup's open slot by name, then polls until opened turns true rather than reading it
// at once.
void openPopup(QObject *box)
{
    QVERIFY(QMetaObject::invokeMethod(popupOf(box), "open"));
    QTRY_VERIFY(popupOf(box)->property("opened").toBool());
}

} // namespace

class tst_VComboBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxLooks_data();
    void boxLooks();
    void popupHoldsEveryEntryOnlyWhileOpen_data();
    void popupHoldsEveryEntryOnlyWhileOpen();
    void highlightedEntryTakesAccent();
    void longTextElidesAndArrowKeepsPlace();
    void themeSwitchRecolours();
};

void tst_VComboBox::initTestCase()
{
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_VComboBox::boxLooks_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("borderColour");
    QTest::addColumn<int>("borderWidth");
    QTest::addColumn<QColor>("text");

    QTest::newRow("rest") << State::Rest << bgControl << border << 1 << textPrimary;
    // Hovering alone must change no colour or border.
    QTest::newRow("hovered_changes_nothing")
        << State::Hovered << bgControl << border << 1 << textPrimary;
    // A click also gives the box the keyboard focus.
    QTest::newRow("pressed") << State::Pressed << bgHover << borderFocus << 2 << textPrimary;
    // Focus alone gives the accent border at width 2 but keeps the rest background; only a press
    // also takes bgHover.
    QTest::newRow("focused") << State::Focused << bgControl << borderFocus << 2 << textPrimary;
    QTest::newRow("disabled") << State::Disabled << bgControl << border << 1 << textDisabled;
}

void tst_VComboBox::boxLooks()
{
    QFETCH(State, state);
    QFETCH(QColor, background);
    QFETCH(QColor, borderColour);
    QFETCH(int, borderWidth);
    QFETCH(QColor, text);

    QmlTestHost host;
    QQuickItem *box = host.show("VComboBox { " + boxAt + modelOf(3) + "}");
    QVERIFY(box);
    QQuickWindow *window = host.window();

    switch (state) {
    case State::Rest:
        break;
    case State::Hovered:
        QTest::mouseMove(window, outside);
        QTest::mouseMove(window, boxCentre);
        QTRY_VERIFY(box->property("hovered").toBool());
        break;
    case State::Pressed:
        QTest::mousePress(window, Qt::LeftButton, {}, boxCentre);
        QTRY_VERIFY(box->property("pressed").toBool());
        break;
    case State::Focused:
        box->forceActiveFocus();
        break;
    case State::Disabled:
        box->setEnabled(false);
        break;
    }

    QTRY_COMPARE(QmlTestHost::colour(box, "background.color"), background);
    QCOMPARE(QmlTestHost::colour(box, "background.border.color"), borderColour);
    QCOMPARE(QmlTestHost::read(box, "background.border.width").toInt(), borderWidth);
    QCOMPARE(QmlTestHost::colour(box, "contentItem.color"), text);
    // The arrow stays textMuted in every state.
    QCOMPARE(QmlTestHost::colour(box, "indicator.color"), textMuted);
    // The focus border does not move the text.
    QCOMPARE(QmlTestHost::read(box, "contentItem.x").toReal(), 8.0);
    QCOMPARE(QmlTestHost::read(box, "contentItem.leftPadding").toReal(), 4.0);

    if (state == State::Pressed)
        QTest::mouseRelease(window, Qt::LeftButton, {}, boxCentre);
}

void tst_VComboBox::popupHoldsEveryEntryOnlyWhileOpen_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("empty") << 0;
    QTest::newRow("four") << 4;
    QTest::newRow("seven") << 7;
    QTest::newRow("thirty_not_capped") << 30;
}

void tst_VComboBox::popupHoldsEveryEntryOnlyWhileOpen()
{
    QFETCH(int, entries);

    // Tall enough for every list: the base popup would otherwise move into the window.
    QmlTestHost host;
    // A window 900 tall keeps even the 30-entry popup, 842 high, below the box.
    QQuickItem *box = host.show("VComboBox { " + boxAt + modelOf(entries) + "}", QSize(220, 900));
    QVERIFY(box);
    QObject *list = listOf(box);
    QVERIFY(list);
    // Before the first open, the list's model is unset or null.
    QVERIFY(!list->property("model").isValid() || list->property("model").isNull());

    openPopup(box);
    QObject *popup = popupOf(box);
    // 28 per entry plus 2: 4 entries give 114, 30 give 842, and 0 gives 2; the row count is not
    // capped.
    QCOMPARE(popup->property("height").toReal(), 28.0 * entries + 2);
    // The popup sits right under the 30-tall box, flush with its left edge and as wide as it.
    QCOMPARE(popup->property("y").toReal(), 30.0);
    QCOMPARE(popup->property("x").toReal(), 0.0);
    QCOMPARE(popup->property("width").toReal(), 160.0);
    QCOMPARE(list->property("count").toInt(), entries);
    QCOMPARE(QmlTestHost::colour(popup, "background.color"), bgSurface);
    QCOMPARE(QmlTestHost::colour(popup, "background.border.color"), border);

    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    QTRY_VERIFY(!popup->property("visible").toBool());
    // Closing empties the list again.
    QCOMPARE(list->property("count").toInt(), 0);
}

void tst_VComboBox::highlightedEntryTakesAccent()
{
    QmlTestHost host;
    QQuickItem *box = host.show("VComboBox { " + boxAt + modelOf(3) + "}");
    QVERIFY(box);
    openPopup(box);
    // The Down key moves the highlight; only a non-negative index is required, and the exact one
    // is read back.
    QTest::keyClick(host.window(), Qt::Key_Down);
    const int highlighted = box->property("highlightedIndex").toInt();
    QVERIFY(highlighted >= 0);

    QQuickItem *listContent = QmlTestHost::item(listOf(box), "contentItem");
    QVERIFY(listContent);
    // Delegates are told apart from the content item's other children by having a highlighted
    // property; QTRY waits until all three exist.
    const auto entriesOf = [listContent] {
        QList<QQuickItem *> entries;
        for (QQuickItem *child : listContent->childItems()) {
            if (!child->property("highlighted").isNull())
                entries << child;
        }
        return entries;
    };
    QTRY_COMPARE(entriesOf().size(), 3);
    int checked = 0;
    for (QQuickItem *entry : entriesOf()) {
        const QString text = QmlTestHost::read(entry, "contentItem.text").toString();
        // Takes each entry's model index from its "entryN" text, so the check does not depend on
        // child order.
        const int index = text.mid(QStringLiteral("entry").size()).toInt();
        QCOMPARE(entry->height(), 28.0);
        QCOMPARE(QmlTestHost::colour(entry, "contentItem.color"), textPrimary);
        QCOMPARE(QmlTestHost::read(entry, "contentItem.leftPadding").toReal(), 10.0);
        // Only the highlighted entry takes the accent; the others are transparent.
        QCOMPARE(QmlTestHost::colour(entry, "background.color"),
                 index == highlighted ? accent : QColor(Qt::transparent));
        ++checked;
    }
    QCOMPARE(checked, 3);
}

void tst_VComboBox::longTextElidesAndArrowKeepsPlace()
{
    QmlTestHost host;
    QQuickItem *box =
        host.show("VComboBox { " + boxAt +
                  "model: [\"a character set name far too long to fit in the box at all\"] }");
    QVERIFY(box);
    QQuickItem *text = QmlTestHost::item(box, "contentItem");
    QCOMPARE(text->property("elide").toInt(), int(Qt::ElideRight));
    QVERIFY(text->property("truncated").toBool());

    QQuickItem *arrow = QmlTestHost::item(box, "indicator");
    QCOMPARE(arrow->property("text").toString(), QStringLiteral("\u25BE"));
    // The arrow sits 8 in from the right edge and is centred vertically.
    QCOMPARE(arrow->x(), box->width() - arrow->width() - 8);
    QCOMPARE(arrow->y() + arrow->height() / 2, box->height() / 2);
}

void tst_VComboBox::themeSwitchRecolours()
{
    QmlTestHost host;
    QQuickItem *box = host.show("VComboBox { " + boxAt + modelOf(2) + "}");
    QVERIFY(box);
    host.themeManager().setIsDark(false);

    // Text, border, arrow and popup background change at once; only the box background fades, so
    // it is checked last with QTRY.
    QCOMPARE(QmlTestHost::colour(box, "contentItem.color"), QColor("#1e1e1e"));
    QCOMPARE(QmlTestHost::colour(box, "background.border.color"), QColor("#d0d0d0"));
    QCOMPARE(QmlTestHost::colour(box, "indicator.color"), QColor("#6e6e6e"));
    QCOMPARE(QmlTestHost::colour(popupOf(box), "background.color"), QColor("#e8e8e8"));
    QTRY_COMPARE(QmlTestHost::colour(box, "background.color"), QColor("#d4d4d4"));
}

QTEST_MAIN(tst_VComboBox)
#include "tst_VComboBox.moc"
