/*
 * Checks ConnectingSpinner as these tests drive it. start and stop mark tree items as spinning,
 * and the spinner's timer runs while at least one item spins. Each tick turns the icons of the
 * spinning items one frame, and twelve frames make a full turn. Frames are told apart by rendering
 * the icon to an image and comparing pixels.
 */
#include "ConnectingSpinner.h"

#include <QTest>
#include <QTreeWidget>

namespace {

// Renders column 0's icon at 38 pixels so two frames can be compared pixel for pixel; equal images
// mean the same frame.
QImage iconImage(const QTreeWidgetItem *item)
{
    return item->icon(0).pixmap(38).toImage();
}

} // namespace

class tst_ConnectingSpinner : public QObject
{
    Q_OBJECT

private slots:
    void timerRunsWhileAnItemSpins();
    void restartingKeepsTheAngle();
    void itemThatLeftItsTreeStops();
};

void tst_ConnectingSpinner::timerRunsWhileAnItemSpins()
{
    QTreeWidget tree;
    auto *a = new QTreeWidgetItem(&tree, QStringList{"a"});
    auto *b = new QTreeWidgetItem(&tree, QStringList{"b"});
    ConnectingSpinner spinner;
    QVERIFY(!spinner.isRunning());

    spinner.start(a);
    spinner.start(b);
    QVERIFY(spinner.isRunning());
    // Stopping one of two spinning items must leave the timer on, since the other still needs
    // turning.
    spinner.stop(a);
    QVERIFY(spinner.isRunning());
    spinner.stop(a); // not spinning: the timer goes on while b spins
    QVERIFY(spinner.isRunning());
    spinner.stop(b);
    QVERIFY(!spinner.isRunning());
    spinner.stop(b);
    QVERIFY(!spinner.isRunning());

    // The timer itself turns the icon.
    const QImage before = iconImage(a);
    spinner.start(a);
    QTRY_VERIFY(iconImage(a) != before);
}

void tst_ConnectingSpinner::restartingKeepsTheAngle()
{
    QTreeWidget tree;
    auto *restarted = new QTreeWidgetItem(&tree, QStringList{"restarted"});
    auto *plain = new QTreeWidgetItem(&tree, QStringList{"plain"});
    ConnectingSpinner spinner;
    spinner.start(restarted);
    spinner.start(plain);
    // One tick puts both items on the same frame. Starting 'restarted' again must not reset its
    // angle, so after a second tick both still show the same frame.
    spinner.tick();
    spinner.start(restarted);
    spinner.tick();
    QCOMPARE(iconImage(restarted), iconImage(plain));

    // A full turn is twelve frames.
    const QImage frame = iconImage(plain);
    // Eleven ticks give eleven frames, each unlike the first; the twelfth tick brings the first
    // frame back.
    for (int i = 0; i < 11; ++i) {
        spinner.tick();
        QVERIFY(iconImage(plain) != frame);
    }
    spinner.tick();
    QCOMPARE(iconImage(plain), frame);
}

void tst_ConnectingSpinner::itemThatLeftItsTreeStops()
{
    QTreeWidget tree;
    auto *leaving = new QTreeWidgetItem(&tree, QStringList{"leaving"});
    ConnectingSpinner spinner;
    spinner.start(leaving);
    spinner.tick();
    const QImage lastFrame = iconImage(leaving);

    // The tree no longer holds the item, so the next tick stops it without drawing a new frame. It
    // also stops the timer, since nothing else spins. The item is deleted by hand because the tree
    // no longer owns it.
    tree.takeTopLevelItem(0);
    spinner.tick();
    QVERIFY(!spinner.isSpinning(leaving));
    QVERIFY(!spinner.isRunning());
    QCOMPARE(iconImage(leaving), lastFrame);
    delete leaving;
}

QTEST_MAIN(tst_ConnectingSpinner)
#include "tst_ConnectingSpinner.moc"
