#include "WheelEventFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Turns the wheel over `target` as the window system would: the event reaches the window, which
// hands it to the widget under the pointer. (QCoreApplication::sendEvent would make it a
// synthetic event, which Qt never passes on to parent widgets.)
void turnWheelOver(QWidget *target)
{
    QWidget *window = target->window();
    const QPointF position = target->mapTo(window, QPointF(target->rect().center()));
    QWheelEvent wheel(position, window->mapToGlobal(position), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(window->windowHandle(), &wheel);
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
    turnWheelOver(combo);
    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(bar->value() > 0);

    // Without the filter the same wheel changes the combo box: the test sees the filter's effect.
    delete filter;
    bar->setValue(0);
    turnWheelOver(combo);
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(tst_WheelEventFilter)
#include "tst_WheelEventFilter.moc"
