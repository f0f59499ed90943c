// Every road into a cell of the data grid, with the server as the judge: keys typed faster than
// the editor opens are kept, in order.
#include "DataTableViewer.h"
#include "EditableSqlModel.h"
#include "GridTab.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWindow>

namespace {

// Posts the keys of `text`, then Return, to the window at once, as a busy window gets the keys of
// a quick typist: all of them wait in the queue, and each goes to whichever widget has the focus
// when its turn comes.
void postTyping(QWindow *window, const QString &text)
{
    const auto post = [window](int key, const QString &keyText) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(window, new QKeyEvent(type, key, Qt::NoModifier, keyText));
    };
    for (const QChar c : text)
        post(c.toUpper().unicode(), QString(c)); // Qt's key codes of letters and digits
    post(Qt::Key_Return, QStringLiteral("\r"));
}

QString lastMessage(const QSignalSpy &messages)
{
    return messages.isEmpty() ? QString() : messages.last().at(0).toString();
}

} // namespace

class tst_GridCellRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysComingTogether_data();
    void keysComingTogether();

private:
    QStringList serverRows(const QString &table, const QString &columns) const;

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void tst_GridCellRoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("gridroads"));
    QVERIFY(m_db->isValid());
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
}

void tst_GridCellRoads::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_GridCellRoads::cleanup()
{
    m_prompts.reset();
    QVERIFY(
        m_bridge->executeNativeQuerySync(QStringLiteral("SET SESSION sql_mode = DEFAULT")).ok());
}

QStringList tst_GridCellRoads::serverRows(const QString &table, const QString &columns) const
{
    return serverTableRows(m_db->name(), table, columns);
}

void tst_GridCellRoads::keysComingTogether_data()
{
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row), the first one current
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored"); // id|t|b + 0 after the save

    const QString text = QStringLiteral("hello");
    const QString bits = QStringLiteral("0x0A");
    QTest::newRow("text_one_cell")
        << QList<QPoint>{{1, 1}} << text << QStringList{"1|a|1", "2|hello|2", "3|c|3"};
    QTest::newRow("text_three_cells") << QList<QPoint>{{1, 0}, {1, 1}, {1, 2}} << text
                                      << QStringList{"1|hello|1", "2|hello|2", "3|hello|3"};
    QTest::newRow("bit_one_cell") << QList<QPoint>{{2, 1}} << bits
                                  << QStringList{"1|a|1", "2|b|10", "3|c|3"};
    QTest::newRow("bit_three_cells") << QList<QPoint>{{2, 2}, {2, 0}, {2, 1}} << bits
                                     << QStringList{"1|a|10", "2|b|10", "3|c|10"};
}

// Keys that reach the window before the cell editor has opened are kept, in order: with one
// cell selected and with several, in text and BIT columns.
void tst_GridCellRoads::keysComingTogether()
{
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE typing (id INT PRIMARY KEY, t VARCHAR(20) NULL, b BIT(8) NULL);"
        "INSERT INTO typing VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)")));
    GridTab tab(m_db->name(), QStringLiteral("typing"), m_bridge.get());
    QVERIFY(QTest::qWaitForWindowActive(&tab.viewer()));
    QVERIFY(tab.waitIdle());
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    tab.select(cells);
    tab.grid()->setFocus();
    postTyping(tab.viewer().windowHandle(), typed);
    QCoreApplication::processEvents(); // every key, before anything else that waits
    QTRY_VERIFY(!tab.editor());
    for (const QPoint cell : std::as_const(cells))
        QCOMPARE(tab.shown(cell.y(), cell.x()), typed);
    QCOMPARE(lastMessage(messages), QString());
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(serverRows(QStringLiteral("typing"), QStringLiteral("id, t, b + 0")), stored);
}

QTEST_MAIN(tst_GridCellRoads)
#include "tst_GridCellRoads.moc"
