#include "WheelEventFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Delivered as the window system would: only such wheel events travel on to the parents.
void turnWheel(QWidget *target)
{
    const QPointF inside = target->rect().center();
    QWheelEvent wheel(inside, target->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

class tst_WheelEventFilter : public QObject
{
    Q_OBJECT

private slots:
    void wheelOverComboScrollsTheForm();
};

void tst_WheelEventFilter::wheelOverComboScrollsTheForm()
{
    auto *filter = new WheelEventFilter(qApp);
    qApp->installEventFilter(filter);

    QScrollArea area;
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    auto *combo = new QComboBox;
    combo->addItems({"one", "two", "three"});
    combo->setCurrentIndex(1);
    layout->addWidget(combo);
    layout->addSpacing(2000);
    area.setWidget(form);
    area.resize(300, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    QScrollBar *bar = area.verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    turnWheel(combo);

    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(bar->value() > 0);

    // Without the filter the same wheel changes the combo box: the test sees the filter's effect.
    delete filter;
    turnWheel(combo);
    QCOMPARE(combo->currentIndex(), 2);
}

QTEST_MAIN(tst_WheelEventFilter)
#include "tst_WheelEventFilter.moc"
