/*
 * Checks that LoadingSpinner's child QTimer ticks every 15 ms only while the 48 by 48 widget is
 * shown. It also checks that the angle moves in multiples of 8 and resumes after a hide.
 */
#include "LoadingSpinner.h"

#include <QTest>
#include <QTimer>

class tst_LoadingSpinner : public QObject
{
    Q_OBJECT

private slots:
    void turnsOnlyWhileShown();
};

void tst_LoadingSpinner::turnsOnlyWhileShown()
{
    LoadingSpinner spinner;
    QCOMPARE(spinner.size(), QSize(48, 48));
    auto *timer = spinner.findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    QCOMPARE(spinner.angle(), 0);

    spinner.show();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 15);
    // Waits for at least one tick to have turned it.
    QTRY_VERIFY(spinner.angle() != 0);
    QCOMPARE(spinner.angle() % 8, 0);

    spinner.hide();
    QVERIFY(!timer->isActive());
    const int stoppedAt = spinner.angle();
    spinner.show(); // resumes from where it stopped
    QTRY_VERIFY(spinner.angle() != stoppedAt);
}

QTEST_MAIN(tst_LoadingSpinner)
#include "tst_LoadingSpinner.moc"
