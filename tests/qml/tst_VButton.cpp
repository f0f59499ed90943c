/*
 * Drives VButton through rest, focus, hover, press and disabled under each mix of flat, primary
 * and danger flags. For each state it checks the background, border and text colours against
 * dark-theme values. looks_data turns a table of Row structs into data rows. looks builds a fresh
 * button in a shown window at a fixed spot and reaches each state with real mouse events or focus
 * and enabled calls. The colour constants are plain copies, so they must be kept in step with the
 * theme by hand. Two further tests check caption-driven sizing and recolouring on a theme switch.
 */
#include "QmlTestHost.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

namespace {

// looks() has one switch case per value and reads the colours after reaching it.
enum class State { Rest, Focused, Hovered, Pressed, Disabled };

const QColor transparent(Qt::transparent);
// The hovered danger background, the only expected colour with partial alpha.
const QColor dangerHover = QColor::fromRgbF(0.83f, 0.19f, 0.19f, 0.8f);

// Dark theme values.
const QColor bgControl("#3e3e42"), bgHover("#4e4e52"), borderLight("#555555");
const QColor accent("#007acc"), accentHover("#0097fb"), accentPress("#005f9e");
const QColor danger("#d32f2f"), dangerLight("#e74c3c");
const QColor textPrimary("#e0e0e0"), textDisabled("#555555");

// Centre in window coordinates: buttonAt puts the button at 50,50 and 120 wide, so x is 50+60=110;
// its implicit height of 30 (see sizeFollowsText) gives y 50+15=65.
const QPoint buttonCentre(110, 65);
// A point well clear of the button, used to move the pointer off it first.
const QPoint outside(5, 5);
// Ends in "; " so each row's flags follow as further properties inside the same braces.
const QByteArray buttonAt = "x: 50; y: 50; width: 120; text: \"Run\"; ";

} // namespace

class tst_VButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void looks_data();
    void looks();
    void sizeFollowsText();
    void themeSwitchRecolours();
};

// Runs once before any row, so every host built later already has hover effects on; without it the
// hovered and pressed rows would fail.
void tst_VButton::initTestCase()
{
    // Desktop platforms report hover; the offscreen one does not unless told.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_VButton::looks_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<State>("state");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("borderColour");
    QTest::addColumn<int>("borderWidth");
    QTest::addColumn<QColor>("text");

    // Plain buttons take the accent as their border when hovered or pressed.
    const QColor bdFocus = accent;
    struct Row
    {
        const char *tag;
        const char *flags;
        State state;
        QColor background, borderColour;
        int borderWidth;
        QColor text;
    };
    // The last two rows set both danger and primary and expect the danger colours. Flat rows
    // expect border width 0 in every state. Disabled rows fall back to the bgControl background
    // and textDisabled text but keep each variant's own border colour.
    const Row rows[] = {
        {"plain_rest", "", State::Rest, bgControl, borderLight, 1, textPrimary},
        {"plain_focused", "", State::Focused, bgControl, borderLight, 1, textPrimary},
        {"plain_hovered", "", State::Hovered, bgHover, bdFocus, 1, textPrimary},
        {"plain_pressed", "", State::Pressed, bgHover, bdFocus, 1, textPrimary},
        {"plain_disabled", "", State::Disabled, bgControl, borderLight, 1, textDisabled},
        {"primary_rest", "primary: true", State::Rest, accent, transparent, 1, textPrimary},
        {"primary_hovered", "primary: true", State::Hovered, accentHover, transparent, 1,
         textPrimary},
        {"primary_pressed", "primary: true", State::Pressed, accentPress, transparent, 1,
         textPrimary},
        {"primary_disabled", "primary: true", State::Disabled, bgControl, transparent, 1,
         textDisabled},
        {"danger_rest", "danger: true", State::Rest, danger, danger, 1, textPrimary},
        {"danger_hovered", "danger: true", State::Hovered, dangerHover, dangerLight, 1,
         textPrimary},
        {"danger_pressed", "danger: true", State::Pressed, dangerLight, dangerLight, 1,
         textPrimary},
        {"danger_disabled", "danger: true", State::Disabled, bgControl, danger, 1, textDisabled},
        {"flat_rest", "flat: true", State::Rest, transparent, transparent, 0, textPrimary},
        {"flat_hovered", "flat: true", State::Hovered, bgHover, transparent, 0, textPrimary},
        {"flat_pressed", "flat: true", State::Pressed, bgHover, transparent, 0, textPrimary},
        {"flat_disabled", "flat: true", State::Disabled, bgControl, transparent, 0, textDisabled},
        {"flat_primary_rest", "flat: true; primary: true", State::Rest, transparent, transparent, 0,
         textPrimary},
        {"flat_primary_hovered", "flat: true; primary: true", State::Hovered, accentHover,
         transparent, 0, textPrimary},
        {"flat_danger_rest", "flat: true; danger: true", State::Rest, transparent, transparent, 0,
         textPrimary},
        {"flat_danger_pressed", "flat: true; danger: true", State::Pressed, dangerLight,
         transparent, 0, textPrimary},
        {"danger_wins_over_primary_rest", "danger: true; primary: true", State::Rest, danger,
         danger, 1, textPrimary},
        {"danger_wins_over_primary_hovered", "danger: true; primary: true", State::Hovered,
         dangerHover, dangerLight, 1, textPrimary},
    };
    for (const Row &row : rows)
        QTest::newRow(row.tag) << QByteArray(row.flags) << row.state << row.background
                               << row.borderColour << row.borderWidth << row.text;
}

void tst_VButton::looks()
{
    QFETCH(QByteArray, flags);
    QFETCH(State, state);
    QFETCH(QColor, background);
    QFETCH(QColor, borderColour);
    QFETCH(int, borderWidth);
    QFETCH(QColor, text);

    QmlTestHost host;
    // A new host per row, so focus, hover and press state never leak from one row into the next.
    QQuickItem *button = host.show("VButton { " + buttonAt + flags + " }");
    QVERIFY(button);
    QQuickWindow *window = host.window();

    switch (state) {
    case State::Rest:
        break;
    case State::Focused:
        button->forceActiveFocus();
        QVERIFY(button->hasActiveFocus());
        break;
    case State::Hovered:
        // Each row starts outside: a move to where the pointer already is would be dropped.
        QTest::mouseMove(window, outside);
        QTest::mouseMove(window, buttonCentre);
        QTRY_VERIFY(button->property("hovered").toBool());
        break;
    case State::Pressed:
        QTest::mouseMove(window, outside);
        QTest::mouseMove(window, buttonCentre);
        // The press lands on a button the pointer already hovers, as in a real click; QTRY then
        // waits for pressed to turn true.
        QTest::mousePress(window, Qt::LeftButton, {}, buttonCentre);
        QTRY_VERIFY(button->property("pressed").toBool());
        break;
    case State::Disabled:
        button->setEnabled(false);
        break;
    }

    // QTRY only for the background, which animates (see themeSwitchRecolours); border and text are
    // read once.
    QTRY_COMPARE(QmlTestHost::colour(button, "background.color"), background);
    QCOMPARE(QmlTestHost::colour(button, "background.border.color"), borderColour);
    QCOMPARE(QmlTestHost::read(button, "background.border.width").toInt(), borderWidth);
    QCOMPARE(QmlTestHost::colour(button, "contentItem.color"), text);

    // Only the pressed row left the button held; the release ends that press before the host is
    // destroyed.
    if (state == State::Pressed)
        QTest::mouseRelease(window, Qt::LeftButton, {}, buttonCentre);
}

void tst_VButton::sizeFollowsText()
{
    QmlTestHost host;
    QObject *shortButton = host.create("VButton { text: \"OK\" }");
    QObject *longButton = host.create("VButton { text: \"A much longer caption\" }");
    QVERIFY(shortButton && longButton);
    for (QObject *button : {shortButton, longButton}) {
        const qreal textWidth = QmlTestHost::read(button, "contentItem.implicitWidth").toReal();
        // The implicit width is the caption's implicit width plus 28 for any caption, e.g. a
        // 50-wide caption gives 78; the height is a fixed 30 with no top or bottom padding.
        QCOMPARE(button->property("implicitWidth").toReal(), textWidth + 28);
        QCOMPARE(button->property("implicitHeight").toReal(), 30.0);
        QCOMPARE(button->property("topPadding").toReal(), 0.0);
        QCOMPARE(button->property("bottomPadding").toReal(), 0.0);
    }
    QVERIFY(longButton->property("implicitWidth").toReal() >
            shortButton->property("implicitWidth").toReal());

    // A caption wider than the button overflows it, centred and whole.
    QObject *narrow = host.create("VButton { width: 40; text: \"A much longer caption\" }");
    QVERIFY(narrow);
    // No eliding and no clipping, so the whole caption draws past the button's edges.
    QCOMPARE(QmlTestHost::read(narrow, "contentItem.elide").toInt(), int(Qt::ElideNone));
    QCOMPARE(QmlTestHost::read(narrow, "contentItem.clip").toBool(), false);
}

void tst_VButton::themeSwitchRecolours()
{
    QmlTestHost host;
    QQuickItem *button = host.show("VButton { " + buttonAt + " }");
    QVERIFY(button);

    host.themeManager().setIsDark(false);
    // Text and border change at once; the background fades.
    QCOMPARE(QmlTestHost::colour(button, "contentItem.color"), QColor("#1e1e1e"));
    QCOMPARE(QmlTestHost::colour(button, "background.border.color"), QColor("#bbbbbb"));
    // Right after the switch the background still reads the dark bgControl because it fades; QTRY
    // then waits for the light value.
    QCOMPARE(QmlTestHost::colour(button, "background.color"), bgControl);
    QTRY_COMPARE(QmlTestHost::colour(button, "background.color"), QColor("#d4d4d4"));
}

QTEST_MAIN(tst_VButton)
#include "tst_VButton.moc"
