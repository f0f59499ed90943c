#include "EditableSqlModel.h"
#include "TableColumnHeader.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>

class tst_TableColumnHeader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sectionsAreTwoLinesHigh();
    void menuButtonPresses_data();
    void menuButtonPresses();
    void paintsSectionsWithAndWithoutMetadata();

private:
    std::unique_ptr<QTableView> m_view;
    EditableSqlModel *m_model = nullptr;
    TableColumnHeader *m_header = nullptr;
};

void tst_TableColumnHeader::init()
{
    m_view = std::make_unique<QTableView>();
    m_model = new EditableSqlModel(m_view.get());
    m_model->setHeaders({QStringLiteral("id"), QStringLiteral("name")});
    m_model->setRecords({{1, QStringLiteral("a")}});
    m_view->setModel(m_model);
    m_header = new TableColumnHeader(Qt::Horizontal, m_view.get());
    m_header->setDefaultSectionSize(120);
    m_header->setSectionsClickable(true); // so that a press reaching the base selects the column
    m_view->setHorizontalHeader(m_header);
    m_view->resize(400, 200);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_TableColumnHeader::cleanup()
{
    m_view.reset();
}

void tst_TableColumnHeader::sectionsAreTwoLinesHigh()
{
    QCOMPARE(m_header->sizeHint().height(), 42);
    QCOMPARE(m_header->height(), 42);
    QCOMPARE(m_header->menuButtonRect(QRect(0, 0, 120, 42)), QRect(94, 5, 20, 20));
}

void tst_TableColumnHeader::menuButtonPresses_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("section"); // -1: the press is an ordinary header press

    // Section 1 starts at x = 120; its button covers x 214..233, y 5..24, edges included.
    QTest::newRow("top_left_edge") << QPoint(214, 5) << 1;
    QTest::newRow("bottom_right_edge") << QPoint(233, 24) << 1;
    QTest::newRow("centre_of_first") << QPoint(104, 15) << 0;
    QTest::newRow("left_of_button") << QPoint(213, 15) << -1;
    QTest::newRow("below_button") << QPoint(220, 25) << -1;
}

void tst_TableColumnHeader::menuButtonPresses()
{
    QFETCH(QPoint, pos);
    QFETCH(int, section);
    QSignalSpy clicked(m_header, &TableColumnHeader::menuButtonClicked);
    QTest::mousePress(m_header->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(m_header->viewport(), Qt::LeftButton, {}, pos);
    if (section < 0) {
        QCOMPARE(clicked.size(), 0);
        // The base handling ran: the press selected the column under it.
        QVERIFY(m_view->selectionModel()->isColumnSelected(1, QModelIndex()));
        return;
    }
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].toInt(), section);
    QCOMPARE(clicked[0][1].toPoint(), m_header->viewport()->mapToGlobal(pos));
    QVERIFY(!m_view->selectionModel()->hasSelection());
}

// The header draws every section itself; sections the model does not have (during a reset)
// fall back to the standard look. Nothing here may crash or warn.
void tst_TableColumnHeader::paintsSectionsWithAndWithoutMetadata()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_header->columnMetadata.insert(
        0, {QStringLiteral("id"), QStringLiteral("int(11)"), QStringLiteral("#")});
    m_header->setSortMarker(0, Qt::DescendingOrder);
    QCOMPARE(m_header->sortMarkerSection(), 0);
    QVERIFY(!m_header->grab().isNull());
    m_model->setHeaders({});
    QVERIFY(!m_header->grab().isNull());
}

QTEST_MAIN(tst_TableColumnHeader)
#include "tst_TableColumnHeader.moc"
