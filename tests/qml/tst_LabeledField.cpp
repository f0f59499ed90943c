/*
 * Checks the VTextField and LabeledField QML components through a QmlTestHost. For the text field
 * it reads colours, border, height and padding in each interaction state, against the dark-theme
 * constants below, plus the focus fade and password masking. For LabeledField it checks the
 * layout: a caption row, then a slot whose height comes from its first input child, then any extra
 * children below. It also covers the required mark placed right after the caption text and the
 * colours after switching to the light theme.
 */
#include "QmlTestHost.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

namespace {

// The interaction state a textFieldLooks row puts the field into before its looks are compared.
enum class State { Rest, Hovered, Focused, Disabled, ReadOnly };

// Dark theme values.
const QColor bgControl("#3e3e42"), border("#3c3c3c"), borderFocus("#007acc");
const QColor textPrimary("#e0e0e0"), textMuted("#888888"), textDisabled("#555555");
const QColor danger("#d32f2f"), accentMuted("#094771"), textWhite("#ffffff");

// findChild searches recursively by default, so items nested inside the field's rows are found
// too.
QQuickItem *childNamed(QQuickItem *parent, const char *name)
{
    return parent->findChild<QQuickItem *>(QString::fromLatin1(name));
}

} // namespace

class tst_LabeledField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textFieldLooks_data();
    void textFieldLooks();
    void textFieldFocusBorder();
    void passwordFieldMasksTypedText();
    void slotTakesFirstInputsHeight_data();
    void slotTakesFirstInputsHeight();
    void inputFillsFieldAndExtraItemsFollowSlot();
    void requiredMarkFollowsTheCaption();
    void themeSwitchRecolours();
};

void tst_LabeledField::initTestCase()
{
    // Without hover effects the field's hovered property would never become true, and the Hovered
    // row would time out.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_LabeledField::textFieldLooks_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QColor>("borderColour");
    QTest::addColumn<int>("borderWidth");

    // Only focus changes the border, to the focus colour at width 2. Hover, disabled and read-only
    // keep the resting border.
    QTest::newRow("rest") << State::Rest << border << 1;
    QTest::newRow("hovered_changes_nothing") << State::Hovered << border << 1;
    QTest::newRow("focused") << State::Focused << borderFocus << 2;
    QTest::newRow("disabled_changes_nothing") << State::Disabled << border << 1;
    QTest::newRow("read_only_changes_nothing") << State::ReadOnly << border << 1;
}

void tst_LabeledField::textFieldLooks()
{
    QFETCH(State, state);
    QFETCH(QColor, borderColour);
    QFETCH(int, borderWidth);

    QmlTestHost host;
    QQuickItem *field = host.show("VTextField { x: 20; y: 20; width: 200; text: \"root\" }");
    QVERIFY(field);
    switch (state) {
    case State::Rest:
        break;
    case State::Hovered:
        // The field spans x 20–220 and y 20–50. The first move is outside it and the second
        // inside, so a hover enter is delivered.
        QTest::mouseMove(host.window(), QPoint(5, 200));
        QTest::mouseMove(host.window(), QPoint(100, 35));
        QTRY_VERIFY(field->property("hovered").toBool());
        break;
    case State::Focused:
        field->forceActiveFocus();
        break;
    case State::Disabled:
        field->setEnabled(false);
        break;
    case State::ReadOnly:
        field->setProperty("readOnly", true);
        break;
    }

    // Polled because the focus colour fades in. The width and the other colours are read directly.
    QTRY_COMPARE(QmlTestHost::colour(field, "background.border.color"), borderColour);
    QCOMPARE(QmlTestHost::read(field, "background.border.width").toInt(), borderWidth);
    QCOMPARE(QmlTestHost::colour(field, "background.color"), bgControl);
    QCOMPARE(QmlTestHost::colour(field, "color"), textPrimary);
    QCOMPARE(QmlTestHost::colour(field, "placeholderTextColor"), textDisabled);
    QCOMPARE(QmlTestHost::colour(field, "selectionColor"), accentMuted);
    QCOMPARE(QmlTestHost::colour(field, "selectedTextColor"), textWhite);
    QCOMPARE(field->implicitHeight(), 30.0);
    QCOMPARE(field->property("leftPadding").toReal(), 8.0);
    QCOMPARE(field->property("rightPadding").toReal(), 8.0);
}

void tst_LabeledField::textFieldFocusBorder()
{
    QmlTestHost host;
    QQuickItem *field = host.show("VTextField { x: 20; y: 20; width: 200 }");
    QVERIFY(field);

    // The width changes at once, the colour fades; leaving reverses both.
    field->forceActiveFocus();
    // The width is already 2, but the colour has not started changing, so it still equals the
    // resting border.
    QCOMPARE(QmlTestHost::read(field, "background.border.width").toInt(), 2);
    QCOMPARE(QmlTestHost::colour(field, "background.border.color"), border);
    QTRY_COMPARE(QmlTestHost::colour(field, "background.border.color"), borderFocus);

    field->setFocus(false);
    QVERIFY(!field->hasActiveFocus());
    QCOMPARE(QmlTestHost::read(field, "background.border.width").toInt(), 1);
    QTRY_COMPARE(QmlTestHost::colour(field, "background.border.color"), border);
}

void tst_LabeledField::passwordFieldMasksTypedText()
{
    QmlTestHost host;
    QQuickItem *field = host.show("VTextField { x: 20; y: 20; width: 200; "
                                  "echoMode: TextInput.Password; placeholderText: \"Password\" }");
    QVERIFY(field);
    field->forceActiveFocus();
    // Typed through the window, so the keys reach the focused field as real input.
    for (const char key : {'s', '3', 'c', 'r', 'e', 't'})
        QTest::keyClick(host.window(), key);
    QCOMPARE(field->property("text").toString(), QStringLiteral("s3cret"));
    const QString shown = field->property("displayText").toString();
    // The display text has one character per typed character but does not show the typed text.
    QCOMPARE(shown.size(), 6);
    QVERIFY(!shown.contains(QLatin1String("s3cret")));
}

void tst_LabeledField::slotTakesFirstInputsHeight_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qreal>("slotHeight");

    // The slot height is the first input's height. An empty slot still reserves 30, a zero-height
    // item gives 0, and the first of two items counts, 50 rather than 10 or 60.
    QTest::newRow("empty") << QByteArray() << 30.0;
    QTest::newRow("text_field") << QByteArray("input: VTextField { width: parent.width }") << 30.0;
    QTest::newRow("zero_height_child") << QByteArray("input: Item {}") << 0.0;
    QTest::newRow("first_of_two_counts")
        << QByteArray("input: [Item { implicitHeight: 50 }, Item { implicitHeight: 10 }]") << 50.0;
    QTest::newRow("row_with_button")
        << QByteArray("input: RowLayout { width: parent.width; VTextField { Layout.fillWidth: true;"
                      " readOnly: true } VButton { text: \"Browse...\" } }")
        << 30.0;
}

void tst_LabeledField::slotTakesFirstInputsHeight()
{
    QFETCH(QByteArray, input);
    QFETCH(qreal, slotHeight);

    QmlTestHost host;
    // The data row's input text is pasted into the LabeledField declaration.
    QQuickItem *field = host.show("LabeledField { width: 240; label: \"Host\"; " + input + " }");
    QVERIFY(field);
    // Without extra children the field has exactly two rows: the caption, then the slot.
    const QList<QQuickItem *> rows = field->childItems();
    QCOMPARE(rows.size(), 2);
    QQuickItem *caption = rows.at(0);
    QQuickItem *slot = rows.at(1);

    QCOMPARE(caption->property("text").toString(), QStringLiteral("Host"));
    QCOMPARE(slot->height(), slotHeight);
    // There is a 4-pixel gap between caption and slot. For the text field row the field's height
    // is caption height + 4 + 30.
    QCOMPARE(slot->y(), caption->height() + 4);
    QCOMPARE(field->implicitHeight(), caption->height() + 4 + slotHeight);
    // Each input is placed at the slot's origin. Inputs overlap rather than stack.
    for (QQuickItem *child : slot->childItems())
        QCOMPARE(child->position(), QPointF(0, 0));
}

void tst_LabeledField::inputFillsFieldAndExtraItemsFollowSlot()
{
    QmlTestHost host;
    // The Rectangle is declared outside input, so it becomes an extra child below the slot instead
    // of an input.
    QQuickItem *field = host.show("LabeledField { width: 240; label: \"Port\"; "
                                  "input: VTextField { objectName: \"port\"; width: parent.width }"
                                  "Rectangle { objectName: \"extra\"; implicitHeight: 12 } }");
    QVERIFY(field);
    QQuickItem *port = childNamed(field, "port");
    QQuickItem *extra = childNamed(field, "extra");
    QVERIFY(port && extra);
    // parent.width refers to the slot, which spans the whole 240-pixel field.
    QCOMPARE(port->width(), 240.0);

    const QList<QQuickItem *> rows = field->childItems();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2), extra);
    // The extra item follows the slot: slot y + 30 (the text field's height) + 4.
    QCOMPARE(extra->y(), rows.at(1)->y() + 30 + 4);
}

void tst_LabeledField::requiredMarkFollowsTheCaption()
{
    QmlTestHost host;
    QQuickItem *field = host.show("LabeledField { x: 10; width: 200; label: \"Connection Name\" }");
    QVERIFY(field);
    QQuickItem *caption = field->childItems().at(0);
    QCOMPARE(caption->property("color").value<QColor>(), textMuted);
    QCOMPARE(caption->width(), 200.0);
    QCOMPARE(caption->property("font").value<QFont>().pixelSize(), 11);

    // The required mark is the caption's only child and stays hidden until required is set.
    QCOMPARE(caption->childItems().size(), 1);
    QQuickItem *mark = caption->childItems().at(0);
    QCOMPARE(mark->property("text").toString(), QStringLiteral(" *"));
    QCOMPARE(mark->property("color").value<QColor>(), danger);
    QVERIFY(!mark->isVisible());

    field->setProperty("required", true);
    QVERIFY(mark->isVisible());
    // Right after the caption's text, well inside the field: at the field's right edge it would
    // read as the start of the next field's caption ("*Group").
    const qreal textWidth = caption->property("contentWidth").toReal();
    QVERIFY(textWidth > 0 && textWidth + mark->width() < 200);
    // The mark starts where the caption's text ends, measured in the field's coordinates. The
    // field's x of 10 does not shift it.
    QCOMPARE(mark->mapToItem(field, QPointF(0, 0)), QPointF(textWidth, 0));
    // Same font as the caption, so the mark lines up with the text it follows.
    QCOMPARE(mark->property("font").value<QFont>(), caption->property("font").value<QFont>());

    field->setProperty("required", false);
    QVERIFY(!mark->isVisible());
}

void tst_LabeledField::themeSwitchRecolours()
{
    QmlTestHost host;
    QQuickItem *field = host.show("LabeledField { width: 200; label: \"Host\"; required: true; "
                                  "input: VTextField { width: parent.width } }");
    QVERIFY(field);
    QQuickItem *caption = field->childItems().at(0);
    QQuickItem *input = field->childItems().at(1)->childItems().at(0);
    // Switching to the light theme recolours the caption, input text and background. The mark
    // keeps the danger colour, and the border is polled because it fades.
    host.themeManager().setIsDark(false);

    QCOMPARE(caption->property("color").value<QColor>(), QColor("#6e6e6e"));
    QCOMPARE(caption->childItems().at(0)->property("color").value<QColor>(), danger);
    QCOMPARE(QmlTestHost::colour(input, "color"), QColor("#1e1e1e"));
    QCOMPARE(QmlTestHost::colour(input, "background.color"), QColor("#d4d4d4"));
    QTRY_COMPARE(QmlTestHost::colour(input, "background.border.color"), QColor("#d0d0d0"));
}

QTEST_MAIN(tst_LabeledField)
#include "tst_LabeledField.moc"
