/*
 * Tests StyleRules, which builds style sheet text from selector rules and their properties, and
 * the two ways a ButtonStyle becomes a sheet, buttonStyleSheet() and addButtonRules(), which must
 * give the same text. Expected values are exact strings, so they fix the order of rules and
 * properties, the spacing, the px suffix and that empty values and empty rules are dropped. The
 * last test sets real style sheets on a small widget tree and compares the label colours Qt
 * resolves, checking that one sheet on the parent matches sheets set on each widget.
 */
#include "ButtonStyle.h"
#include "StyleRules.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

// Registers ButtonStyle so that QTest data columns can hold it.
Q_DECLARE_METATYPE(ButtonStyle)

class tst_StyleRules : public QObject
{
    Q_OBJECT

private slots:
    void rulesKeepTheirOrderAndLeaveOutWhatIsEmpty();
    void buttonLooksBecomeRulesInCascadeOrder_data();
    void buttonLooksBecomeRulesInCascadeOrder();
    void namedChildRuleOnTheParentActsAsTheChildsOwnSheet_data();
    void namedChildRuleOnTheParentActsAsTheChildsOwnSheet();
};

void tst_StyleRules::rulesKeepTheirOrderAndLeaveOutWhatIsEmpty()
{
    StyleRules sheet;
    // The empty background and the min-width of -1 are left out, while 11 becomes "11px".
    sheet.rule(u"QLabel"_s)
        .set(QLatin1StringView("color"), u"#111111"_s)
        .set(QLatin1StringView("background"), QString())
        .setPixels(QLatin1StringView("font-size"), 11)
        .setPixels(QLatin1StringView("min-width"), -1);
    // A rule whose properties and text are all empty is dropped entirely, selector and braces too.
    sheet.rule(u"QLabel:hover"_s).set(QLatin1StringView("color"), QString()).setText(QString());
    StyleRules more;
    more.rule(u"#bar, #bar *"_s).setText(u"border: none; margin: 0px;"_s);
    // The added sheet's rules follow this sheet's own, separated by one space.
    sheet.add(more);
    QCOMPARE(sheet.text(), u"QLabel { color: #111111; font-size: 11px; } "
                           "#bar, #bar * { border: none; margin: 0px; }"_s);
    // A sheet with no rules gives an empty string, with no stray spaces.
    QCOMPARE(StyleRules().text(), QString());
}

void tst_StyleRules::buttonLooksBecomeRulesInCascadeOrder_data()
{
    QTest::addColumn<ButtonStyle>("style");
    QTest::addColumn<QString>("sheet");

    // With no selector given the rules are written for QPushButton.
    QTest::newRow("normal_only") << ButtonStyle{.normal = {.background = u"#111111"_s}}
                                 << u"QPushButton { background-color: #111111; }"_s;
    // Every property is written in the struct's declaration order: radius becomes border-radius,
    // bold becomes font-weight, and the extra text is appended as given.
    QTest::newRow("every_field_in_declaration_order")
        << ButtonStyle{.selector = u"QToolButton#run"_s,
                       .normal = {.background = u"#111111"_s,
                                  .color = u"#222222"_s,
                                  .border = solidBorder(u"#333333"_s),
                                  .borderColor = u"#444444"_s,
                                  .padding = u"0px 10px"_s,
                                  .radius = 3,
                                  .fontSize = 11,
                                  .bold = true,
                                  .minWidth = 60,
                                  .more = u"margin-left: 5px;"_s}}
        << u"QToolButton#run { background-color: #111111; color: #222222; "
           "border: 1px solid #333333; border-color: #444444; padding: 0px 10px; "
           "border-radius: 3px; font-size: 11px; font-weight: bold; min-width: 60px; "
           "margin-left: 5px; }"_s;
    // With no normal look set there is no plain rule, and the states follow in the order hover,
    // focus, pressed, checked, disabled, then the menu indicator.
    QTest::newRow("every_state_in_cascade_order")
        << ButtonStyle{.hover = {.background = u"#222222"_s},
                       .focus = {.border = u"none"_s},
                       .pressed = {.background = u"#444444"_s},
                       .checked = {.background = u"#555555"_s},
                       .disabled = {.color = u"#666666"_s},
                       .menuIndicator = u"image: none;"_s}
        << u"QPushButton:hover { background-color: #222222; } "
           "QPushButton:focus { border: none; } "
           "QPushButton:pressed { background-color: #444444; } "
           "QPushButton:checked { background-color: #555555; } "
           "QPushButton:disabled { color: #666666; } "
           "QPushButton::menu-indicator { image: none; }"_s;
    // The flag adds :enabled to the hover selector; a radius of 0 counts as set and gives 0px,
    // unlike the min-width of -1 dropped above.
    QTest::newRow("hover_only_when_enabled")
        << ButtonStyle{.hover = {.radius = 0}, .hoverOnlyWhenEnabled = true}
        << u"QPushButton:hover:enabled { border-radius: 0px; }"_s;
    // A style with nothing set gives an empty sheet.
    QTest::newRow("nothing_set") << ButtonStyle{} << QString();
}

void tst_StyleRules::buttonLooksBecomeRulesInCascadeOrder()
{
    QFETCH(ButtonStyle, style);
    QFETCH(QString, sheet);
    // Both entry points are checked against the same text, so they must stay in step.
    QCOMPARE(buttonStyleSheet(style), sheet);
    StyleRules rules;
    addButtonRules(rules, style);
    QCOMPARE(rules.text(), sheet);
}

// A parent's one sheet that names a child must give the child what a sheet of its own gave
// it, also where the parent's sheet styles everything inside a part of it.
void tst_StyleRules::namedChildRuleOnTheParentActsAsTheChildsOwnSheet_data()
{
    QTest::addColumn<QString>("parentSheet");
    QTest::addColumn<QString>("barSheet");
    QTest::addColumn<QString>("labelSheet");
    QTest::addColumn<QString>("oneSheet");

    // In the merged sheet "#bar, #bar *" stands for bar's own sheet, which reaches bar and
    // everything inside it, and QLabel#label stands for the label's own sheet.
    QTest::newRow("part_inside_a_part")
        << u"QLabel { color: #111111; }"_s << u"color: #222222;"_s << u"color: #333333;"_s
        << u"QLabel { color: #111111; } #bar, #bar * { color: #222222; } "
           "QLabel#label { color: #333333; }"_s;
    // The named label rule must still beat the parent's typed rule with a state, as the label's
    // own sheet did.
    QTest::newRow("typed_parent_rule_with_a_state")
        << u"QLabel:enabled { color: #111111; }"_s << QString() << u"color: #333333;"_s
        << u"QLabel:enabled { color: #111111; } QLabel#label { color: #333333; }"_s;
    // Without a label sheet, only the part rule has to match bar's sheet for both labels.
    QTest::newRow("part_only") << u"* { color: #111111; }"_s << u"color: #222222;"_s << QString()
                               << u"* { color: #111111; } #bar, #bar * { color: #222222; }"_s;
}

void tst_StyleRules::namedChildRuleOnTheParentActsAsTheChildsOwnSheet()
{
    QFETCH(QString, parentSheet);
    QFETCH(QString, barSheet);
    QFETCH(QString, labelSheet);
    QFETCH(QString, oneSheet);

    // Builds parent, bar and label, with a second label beside the named one that no label rule
    // names, sets the three sheets and returns both labels' resolved text colours.
    const auto colourOfLabel = [](const QString &top, const QString &bar, const QString &label) {
        QWidget parent;
        auto *barWidget = new QWidget(&parent);
        barWidget->setObjectName(u"bar"_s);
        auto *labelWidget = new QLabel(u"text"_s, barWidget);
        labelWidget->setObjectName(u"label"_s);
        auto *other = new QLabel(u"other"_s, barWidget);
        parent.setStyleSheet(top);
        barWidget->setStyleSheet(bar);
        labelWidget->setStyleSheet(label);
        // Polishing the parent polishes its children too, so the sheets are applied before the
        // palettes are read.
        parent.ensurePolished();
        return std::pair{labelWidget->palette().color(QPalette::WindowText).name(),
                         other->palette().color(QPalette::WindowText).name()};
    };
    // One merged sheet on the parent alone must give both labels the same colours as the three
    // separate sheets.
    QCOMPARE(colourOfLabel(oneSheet, QString(), QString()),
             colourOfLabel(parentSheet, barSheet, labelSheet));
}

QTEST_MAIN(tst_StyleRules)
#include "tst_StyleRules.moc"
