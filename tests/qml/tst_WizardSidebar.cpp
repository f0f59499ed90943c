/*
 * Checks the wizard's step sidebar against fixed dark theme values: each step's circle colour,
 * number or check mark, connector colour, label text, colour and weight for several current steps
 * including ones outside the list, the geometry of circles, connectors and a wrapped label, and a
 * sidebar with no steps. Steps are reached through their "stepN" object names. Any warning fails
 * the test.
 */
#include "QmlTestHost.h"
#include "WizardTestSupport.h"

#include <QRegularExpression>
#include <QTest>

using namespace WizardTest;

namespace {

// Dark theme values.
const QColor accent("#007acc"), success("#2e8b57"), bgControl("#3e3e42"), border("#3c3c3c");
// Label colours: primary for the current step, muted for every other step.
const QColor textPrimary("#e0e0e0"), textMuted("#888888");

// The state each step should show for a given current step.
enum class Mark { Done, Current, Later };

// Looks a step's block up by its object name, e.g. step 2 as "step2"; noSteps expects nothing to
// be found when the step does not exist.
QQuickItem *blockOf(QQuickItem *sidebar, int step)
{
    return itemNamed(sidebar, QByteArray("step" + QByteArray::number(step)).constData());
}

QQuickItem *lineOf(QQuickItem *block)
{
    // The connector's first child is the line drawn above the step's circle.
    return itemNamed(block, "connector")->childItems().at(0);
}

} // namespace

class tst_WizardSidebar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void marks_data();
    void marks();
    void layoutAndWrapping();
    void noSteps();
};

void tst_WizardSidebar::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_WizardSidebar::marks_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("currentStep");
    QTest::addColumn<QList<Mark>>("marks");

    using M = QList<Mark>;
    QTest::newRow("single") << 1 << 0 << M{Mark::Current};
    QTest::newRow("first_of_four")
        << 4 << 0 << M{Mark::Current, Mark::Later, Mark::Later, Mark::Later};
    QTest::newRow("middle") << 4 << 2 << M{Mark::Done, Mark::Done, Mark::Current, Mark::Later};
    QTest::newRow("last") << 4 << 3 << M{Mark::Done, Mark::Done, Mark::Done, Mark::Current};
    // A current step equal to the step count marks every step done; a negative one leaves every
    // step later.
    QTest::newRow("beyond_the_last") << 3 << 3 << M{Mark::Done, Mark::Done, Mark::Done};
    QTest::newRow("negative") << 3 << -1 << M{Mark::Later, Mark::Later, Mark::Later};
}

void tst_WizardSidebar::marks()
{
    QFETCH(int, steps);
    QFETCH(int, currentStep);
    QFETCH(QList<Mark>, marks);

    QByteArrayList names;
    // Builds the QML array literal, e.g. "Step 0","Step 1" for two steps, joined with commas
    // below.
    for (int i = 0; i < steps; ++i)
        names << "\"Step " + QByteArray::number(i) + '"';
    QmlTestHost host;
    QQuickItem *sidebar = host.show("WizardSidebar { height: 400; steps: [" + names.join(',') +
                                        "]; currentStep: " + QByteArray::number(currentStep) + " }",
                                    {200, 400});
    QVERIFY(sidebar);
    for (int i = 0; i < steps; ++i) {
        QQuickItem *block = blockOf(sidebar, i);
        QVERIFY(block);
        QQuickItem *circle = itemNamed(block, "circle");
        QQuickItem *number = circle->childItems().at(0);
        QQuickItem *label = itemNamed(block, "label");
        const Mark mark = marks.at(i);

        // Only steps after the first have a visible connector.
        QCOMPARE(itemNamed(block, "connector")->isVisible(), i > 0);
        if (i > 0)
            QTRY_COMPARE(lineOf(block)->property("color").value<QColor>(),
                         mark == Mark::Later ? border : accent);
        QTRY_COMPARE(circle->property("color").value<QColor>(), mark == Mark::Done ? success
                                                                : mark == Mark::Current
                                                                    ? accent
                                                                    : bgControl);
        // A done step shows a check mark; any other step shows its 1-based number.
        QCOMPARE(number->property("text").toString(),
                 mark == Mark::Done ? QStringLiteral("\u2713") : QString::number(i + 1));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Step %1").arg(i));
        QCOMPARE(label->property("color").value<QColor>(),
                 mark == Mark::Current ? textPrimary : textMuted);
        QCOMPARE(label->property("font").value<QFont>().weight(),
                 mark == Mark::Current ? QFont::DemiBold : QFont::Normal);
    }
}

void tst_WizardSidebar::layoutAndWrapping()
{
    QmlTestHost host;
    QQuickItem *sidebar =
        host.show("WizardSidebar { height: 400; currentStep: 1; "
                  "steps: [\"Format\", \"A destination label far too long for one line\", 3] }",
                  {200, 400});
    QVERIFY(sidebar);
    // The sidebar keeps its 160 pixel width though the host offers 200.
    QCOMPARE(sidebar->width(), 160.0);
    QCOMPARE(sidebar->property("color").value<QColor>(), QColor("#2d2d30"));

    QQuickItem *first = itemNamed(blockOf(sidebar, 0), "circle");
    // The first circle's top left sits at (16, 24) once layout settles.
    QTRY_COMPARE(first->mapToItem(sidebar, {0, 0}), QPointF(16, 24));
    QCOMPARE(first->size(), QSizeF(28, 28));

    // The long label wraps at 90 pixels; its row grows and keeps the circle centred.
    QQuickItem *second = blockOf(sidebar, 1);
    QQuickItem *label = itemNamed(second, "label");
    QQuickItem *circle = itemNamed(second, "circle");
    QCOMPARE(label->width(), 90.0);
    QVERIFY(label->height() > 28);
    // The circle's centre (top plus half of 28) lines up with the wrapped label's centre.
    QCOMPARE(circle->mapToItem(sidebar, {0, 0}).y() + 14,
             label->mapToItem(sidebar, {0, 0}).y() + label->height() / 2);
    QQuickItem *line = lineOf(second);
    QCOMPARE(line->size(), QSizeF(2, 20));
    // Point 1 of the 2 pixel line is its middle, at x 30, the circle's centre line; the line
    // starts at y 52, the bottom of the first circle.
    QCOMPARE(line->mapToItem(sidebar, {1, 0}), QPointF(16 + 14, 24 + 28));
    // The second row starts below the first circle and the 20 pixel line, and its circle moves
    // down by half the extra label height: a 44 pixel label gives 72 + 8 = 80.
    QCOMPARE(circle->mapToItem(sidebar, {0, 0}).y(), 24.0 + 28 + 20 + (label->height() - 28) / 2);

    // Labels that are not strings show as text.
    QCOMPARE(itemNamed(blockOf(sidebar, 2), "label")->property("text").toString(),
             QStringLiteral("3"));
}

void tst_WizardSidebar::noSteps()
{
    QmlTestHost host;
    // No steps property is given at all.
    QQuickItem *sidebar = host.show("WizardSidebar { height: 300 }", {200, 300});
    QVERIFY(sidebar);
    QVERIFY(!blockOf(sidebar, 0));
    QCOMPARE(sidebar->width(), 160.0);
}

QTEST_MAIN(tst_WizardSidebar)
#include "tst_WizardSidebar.moc"
