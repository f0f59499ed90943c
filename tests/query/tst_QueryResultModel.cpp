#include "QueryCompletion.h"
#include "QueryResultModel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QStandardItemModel>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_QueryResultModel : public QObject
{
    Q_OBJECT

private slots:
    void showsCellsAsText();
    void completionWords();
};

void tst_QueryResultModel::showsCellsAsText()
{
    QueryResult result;
    result.columns = {u"n"_s, u"empty"_s, u"bytes"_s, u"number"_s, u"float"_s};
    result.rows = {{QVariant(), u""_s, QByteArray("caf\xc3\xa9"), 2.5, QVariant(3.14f)},
                   {qlonglong(7), u"x"_s, QByteArray(), qulonglong(18446744073709551615ULL),
                    QVariant(16777200.0f)}};
    QueryResultModel model(result);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"bytes"_s);
    const auto cell = [&](int row, int column) {
        return model.index(row, column).data();
    };
    // NULL is shown as the data grid shows it, and copied as the empty cell it copies there;
    // the empty string stays empty in the normal colour.
    QCOMPARE(cell(0, 0).toString(), u"(null)"_s);
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole), QVariant(QColor(100, 100, 100)));
    QCOMPARE(model.index(0, 0).data(Qt::EditRole), QVariant());
    QCOMPARE(cell(0, 1), QVariant(QString()));
    QCOMPARE(model.index(0, 1).data(Qt::ForegroundRole), QVariant());
    QCOMPARE(model.index(0, 1).data(Qt::EditRole), QVariant(QString()));
    QCOMPARE(cell(0, 2).toString(), u"café"_s);
    QCOMPARE(cell(0, 3).toString(), u"2.5"_s);
    QCOMPARE(cell(1, 3).toString(), u"18446744073709551615"_s);
    // A FLOAT shows the digits the server sent, not those of its float widened to a double.
    QCOMPARE(cell(0, 4).toString(), u"3.14"_s);
    QCOMPARE(cell(1, 4).toString(), u"16777200"_s);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

void tst_QueryResultModel::completionWords()
{
    QStandardItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QueryCompletion::setTables(&model, {u"order"_s, u"accounts"_s});
    QCOMPARE(model.rowCount(), 46);
    QCOMPARE(model.item(0)->text(), u"accounts"_s);
    QCOMPARE(model.item(1)->text(), u"ALTER"_s);
    // A table named like a fixed word is listed beside it.
    const QModelIndexList orders =
        model.match(model.index(0, 0), Qt::DisplayRole, u"order"_s, -1, Qt::MatchFixedString);
    QCOMPARE(orders.size(), 2);
    QCOMPARE(orders.at(1).row(), orders.at(0).row() + 1);
    QVERIFY(QueryCompletion::hasEntry(&model, u"Accounts"_s));
    QVERIFY(!QueryCompletion::hasEntry(&model, u"account"_s));

    QueryCompletion::addColumns(&model, {u"Id"_s, u"id"_s, u"Id"_s});
    QCOMPARE(model.rowCount(), 48);
    QCOMPARE(model.item(46)->text(), u"Id"_s);
    QCOMPARE(model.item(47)->data(Qt::UserRole).toString(), u"column"_s);
    QVERIFY(!model.item(0)->data(Qt::UserRole).isValid());

    QueryCompletion::setTables(&model, {}); // a new table list drops the columns
    QCOMPARE(model.rowCount(), 44);
}

QTEST_APPLESS_MAIN(tst_QueryResultModel)
#include "tst_QueryResultModel.moc"
