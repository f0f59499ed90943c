/*
 * Tests a table model that keeps loaded records apart from pending cell edits and inserted rows.
 * Each slot builds a fresh model, fills it with setHeaders then setRecords (through load for the
 * two-column case), then drives edits, inserted rows, saves, commits and discards. It checks what
 * data returns under the display, edit, foreground and background roles. One slot runs
 * QAbstractItemModelTester throughout, so every row insertion and removal must also signal
 * consistently.
 */
#include "EditableSqlModel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

namespace {

// Background expected on every cell of an inserted row, compared as an exact RGBA value including
// the alpha of 100.
const QColor kInsertedTint(40, 40, 100, 100);
// Background expected only on a loaded cell that holds a pending edit, never on the rest of its
// row.
const QColor kEditedTint(40, 100, 40, 100);

// Two columns; `rows` loaded rows numbered from 1 in column 0.
void load(EditableSqlModel &model, int rows)
{
    model.setHeaders({QStringLiteral("id"), QStringLiteral("name")});
    QList<QList<QVariant>> records;
    for (int i = 1; i <= rows; ++i)
        records.append({i, QStringLiteral("row %1").arg(i)});
    // setRecords drops pending edits and inserted rows (see clearChangesAndPageLoads), so load
    // also resets a model that was used before.
    model.setRecords(records);
}

} // namespace

class tst_EditableSqlModel : public QObject
{
    Q_OBJECT

private slots:
    void showsValuesAsStored();
    void pendingEditsAreTintedAndKeptApart();
    void valuesBackToTheLoadedOne();
    void insertedRows();
    void removeInsertedRowRenumbers();
    void commitFoldsEditsAndDropsInsertedRows();
    void clearChangesAndPageLoads();
    void staleIndexesAreRefused();
    void textsFollowTheirColumn();
    void modelStaysConsistent();
};

void tst_EditableSqlModel::showsValuesAsStored()
{
    EditableSqlModel model;
    model.setHeaders({QStringLiteral("long"), QStringLiteral("empty"), QStringLiteral("null"),
                      QStringLiteral("bytes"), QStringLiteral("double")});
    // 300 characters: the display role cuts the text to 256 and appends "...", while the edit role
    // keeps all 300.
    const QString longText = QString(300, u'x');
    model.setRecords(
        {{longText, QStringLiteral(""), QVariant(), QByteArray("\x01\xfe", 2), 3.14159265358979}});

    QCOMPARE(model.data(model.index(0, 0)).toString(), QString(256, u'x') + QStringLiteral("..."));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), longText);
    // The empty string shows as empty text without the grey NULL colour, and its edit role stays
    // valid, which keeps it apart from NULL.
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString());
    QVERIFY(!model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
    QVERIFY(model.data(model.index(0, 1), Qt::EditRole).isValid()); // '' is not NULL
    // NULL shows as "(null)" in grey (100, 100, 100), and its edit role is an invalid QVariant.
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("(null)"));
    QCOMPARE(model.data(model.index(0, 2), Qt::ForegroundRole).value<QColor>(),
             QColor(100, 100, 100));
    QVERIFY(!model.data(model.index(0, 2), Qt::EditRole).isValid());
    // Bytes show as upper-case hex with a 0x prefix, and the edit role gives back the raw bytes.
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("0x01FE"));
    QCOMPARE(model.data(model.index(0, 3), Qt::EditRole).toByteArray(), QByteArray("\x01\xfe", 2));
    // The double is shown with all the digits given here, and the edit role keeps its Double type.
    QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral("3.14159265358979"));
    QCOMPARE(model.data(model.index(0, 4), Qt::EditRole).typeId(), QMetaType::Double);

    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("empty"));
    // With five columns (0 to 4), a horizontal header at section 5 is invalid.
    QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
    // Vertical headers number rows from 1.
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
}

void tst_EditableSqlModel::pendingEditsAreTintedAndKeptApart()
{
    EditableSqlModel model;
    load(model, 3);
    QVERIFY(!model.hasChanges());
    // setData with DisplayRole is refused and records nothing; only the default edit role is
    // accepted.
    QVERIFY(!model.setData(model.index(1, 1), QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(!model.hasChanges());

    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("row 2 changed")));
    QVERIFY(model.hasChanges());
    // A changed loaded cell counts both as a change and as an unsaved value; insertedRows shows
    // that the two can differ.
    QVERIFY(model.hasUnsavedValues());
    QCOMPARE(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(), kEditedTint);
    QVERIFY(!model.data(model.index(1, 0), Qt::BackgroundRole).isValid());

    // Setting NULL is an edit as well. originalCellValue still returns the loaded value, and it is
    // invalid for row 3, which lies past the three rows.
    QVERIFY(model.setData(model.index(2, 1), QVariant()));
    QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("(null)"));
    QCOMPARE(model.originalCellValue(2, 1).toString(), QStringLiteral("row 3"));
    QVERIFY(!model.originalCellValue(3, 0).isValid());
    QCOMPARE(model.modifiedValues().size(), 2);
}

// A cell given its loaded value again has no pending edit, whatever type the value comes in,
// except while a save sends the cell's edit: the value typed then is what the cell is to hold once
// the save has stored the other one.
void tst_EditableSqlModel::valuesBackToTheLoadedOne()
{
    EditableSqlModel model;
    load(model, 3);
    // Each of the five setData calls below emits one dataChanged, including those that leave no
    // pending edit.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex name = model.index(1, 1);
    QVERIFY(model.setData(name, QStringLiteral("row 2"))); // never changed
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("x")));
    // The text "2" equals the loaded integer 2, so the edit made on the line above disappears.
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("2"))); // the number loaded, as text
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("")));
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("row 3")));
    QVERIFY(!model.hasChanges());
    QVERIFY(!model.data(model.index(1, 0), Qt::BackgroundRole).isValid());
    QCOMPARE(changed.size(), 5);

    // '' is not NULL, nor bytes text.
    model.setHeaders({QStringLiteral("id"), QStringLiteral("name")});
    // A NULL cell and a bytes cell. '' typed onto the NULL, and the hex text typed onto the bytes,
    // are both real edits.
    model.setRecords({{1, QVariant()}, {2, QByteArray("ab")}});
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("")));
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("0x6162")));
    QCOMPARE(model.modifiedValues().size(), 2);
    // Giving back NULL and the same bytes removes both edits.
    QVERIFY(model.setData(model.index(0, 1), QVariant()));
    QVERIFY(model.setData(model.index(1, 1), QByteArray("ab")));
    QVERIFY(!model.hasChanges());

    // A save sends "sent"; "row 1" typed meanwhile stays pending and outlives the save.
    load(model, 2);
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("sent")));
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("sent too")));
    // Starts a save of the two pending edits. Values set from here on are kept even when they
    // equal the loaded value.
    model.lockInsertedRows();
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("row 1")));
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("stored")));
    QCOMPARE(model.modifiedValues().size(), 2);
    // The first list holds the values that were sent. The second holds each row as the server
    // stored it: row 0 now holds "sent", so "row 1" stays an edit against it, while row 1 stored
    // "stored", the value typed during the save, so its edit goes.
    model.commitSavedRows({{model.index(0, 1), QStringLiteral("sent")},
                           {model.index(1, 1), QStringLiteral("sent too")}},
                          {{0, {1, QStringLiteral("sent")}}, {1, {2, QStringLiteral("stored")}}});
    QCOMPARE(model.modifiedValues().keys(), QList<QModelIndex>({model.index(0, 1)}));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("row 1"));
    // A failed save leaves the loaded value, and a cell given it again has no edit then.
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("failing")));
    model.lockInsertedRows();
    // "stored" is now the loaded value, but it stays pending while the save is locked, so two
    // edits are listed.
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("stored")));
    QCOMPARE(model.modifiedValues().size(), 2);
    // Unlocking without a commit, as after a failed save, drops the edit that matches the loaded
    // value and leaves only row 0's.
    model.unlockInsertedRows();
    QCOMPARE(model.modifiedValues().keys(), QList<QModelIndex>({model.index(0, 1)}));
}

void tst_EditableSqlModel::insertedRows()
{
    EditableSqlModel model;
    load(model, 2);
    // The blank row is appended after the two loaded rows at index 2, with every cell NULL and
    // tinted as inserted.
    model.addEmptyRow();
    QCOMPARE(model.rowCount(), 3);
    for (int column = 0; column < 2; ++column) {
        QCOMPARE(model.data(model.index(2, column)).toString(), QStringLiteral("(null)"));
        QCOMPARE(model.data(model.index(2, column), Qt::BackgroundRole).value<QColor>(),
                 kInsertedTint);
    }
    QVERIFY(model.hasChanges());
    QVERIFY(!model.hasUnsavedValues()); // a blank row holds nothing to lose

    // Edits to an inserted row are stored in insertedRows, keyed by row and then column, not in
    // modifiedValues.
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("typed")));
    QVERIFY(model.modifiedValues().isEmpty());
    QCOMPARE(model.insertedRows().value(2).value(1).toString(), QStringLiteral("typed"));
    QVERIFY(model.hasUnsavedValues());
    QCOMPARE(model.headerData(2, Qt::Vertical).toInt(), 3);
}

void tst_EditableSqlModel::removeInsertedRowRenumbers()
{
    EditableSqlModel model;
    load(model, 10);
    // Inserted rows land at 10, 11 and 12, holding "new 0", "new 1" and "new 2".
    for (int i = 0; i < 3; ++i) {
        model.addEmptyRow();
        QVERIFY(model.setData(model.index(10 + i, 1), QStringLiteral("new %1").arg(i)));
    }
    model.removeInsertedRow(5); // a loaded row: ignored
    QCOMPARE(model.rowCount(), 13);

    // Removing row 11 moves row 12 down to 11, so the keys become {10, 11} and hold "new 0" and
    // "new 2".
    model.removeInsertedRow(11);
    QCOMPARE(model.rowCount(), 12);
    QCOMPARE(model.insertedRows().keys(), QList<int>({10, 11}));
    QCOMPARE(model.data(model.index(10, 1)).toString(), QStringLiteral("new 0"));
    QCOMPARE(model.data(model.index(11, 1)).toString(), QStringLiteral("new 2"));
}

void tst_EditableSqlModel::commitFoldsEditsAndDropsInsertedRows()
{
    EditableSqlModel model;
    load(model, 2);
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("changed")));
    model.addEmptyRow();
    // Commit makes the edit the loaded value, clears its tint and drops the inserted row, bringing
    // the count back to 2.
    model.commitChanges();
    QVERIFY(!model.hasChanges());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.originalCellValue(0, 1).toString(), QStringLiteral("changed"));
    QVERIFY(!model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
}

void tst_EditableSqlModel::clearChangesAndPageLoads()
{
    EditableSqlModel model;
    load(model, 2);
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("changed")));
    model.addEmptyRow();

    // Renaming the columns keeps the inserted row and the edit.
    model.setHeaders({QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(model.hasChanges()); // new names keep rows and edits
    QCOMPARE(model.rowCount(), 3);

    // Discards both: the inserted row goes and the loaded text comes back.
    model.clearChanges();
    QVERIFY(!model.hasChanges());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("row 1"));

    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("changed")));
    model.setRecords({{7, QStringLiteral("seven")}});
    QVERIFY(!model.hasChanges());
    QCOMPARE(model.rowCount(), 1);
}

// A selection kept from before rows went away must not create a row out of nothing.
void tst_EditableSqlModel::staleIndexesAreRefused()
{
    EditableSqlModel model;
    load(model, 1);
    model.addEmptyRow();
    // The persistent index follows the inserted row and becomes invalid once clearChanges removes
    // that row.
    const QPersistentModelIndex inserted = model.index(1, 0);
    const QModelIndex stale = model.index(1, 1);
    model.clearChanges();
    QVERIFY(!inserted.isValid());
    // A plain index kept from before still names row 1, but setData refuses it instead of creating
    // the row again.
    QVERIFY(!model.setData(stale, QStringLiteral("phantom")));
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.insertedRows().isEmpty());
}

// A text typed or pasted: an empty one is NULL only where the column may hold NULL and has no
// empty value of its own, and refused where it takes no NULL; a BIT takes a number; a YEAR is
// kept as the server wrote it.
void tst_EditableSqlModel::textsFollowTheirColumn()
{
    EditableSqlModel model;
    // Nine names but only eight types and eight nullability flags, so the ninth column has no
    // known type.
    model.setHeaders(
        {"i", "not_null_i", "t", "b", "not_null_b", "y", "j", "not_null_j", "unknown"},
        {"int(11)", "int(11)", "varchar(5)", "bit(1)", "bit(16)", "year(4)", "json", "json"},
        {true, false, true, true, false, true, true, false});
    model.setRecords({{1, 2, QStringLiteral("x"), QByteArray("\x01"), QByteArray("\x00\x01", 2), 0,
                       QStringLiteral("{}"), QStringLiteral("[]"), 3}});
    // The YEAR loaded as 0 is edited as the four-digit text "0000".
    QCOMPARE(model.data(model.index(0, 5), Qt::EditRole), QVariant(QStringLiteral("0000")));
    const auto typed = [&](int column, const QString &text) {
        // valueFromText(row, column, text) gives a CellInput: its value when ok(), else a refusal
        // text that numbers rows from 1, so row 1 appears as "Row 2".
        const CellInput input = model.valueFromText(1, column, text);
        return input.ok() ? input.value : QVariant(QStringLiteral("refused: ") + input.refusal);
    };
    QCOMPARE(typed(0, QString()), QVariant());
    // Digits typed into an int column stay text and are not converted to a number.
    QCOMPARE(typed(0, QStringLiteral("5")), QVariant(QStringLiteral("5")));
    QCOMPARE(typed(1, QString()),
             QVariant(QStringLiteral("refused: Row 2, column 'not_null_i' cannot be empty: the "
                                     "column is NOT NULL, and its type int(11) has no empty "
                                     "value.")));
    // An empty text in a nullable varchar is the empty string, not NULL, because the type has an
    // empty value.
    QCOMPARE(typed(2, QString()), QVariant(QString()));
    QVERIFY(typed(2, QString()).isValid());
    QCOMPARE(typed(3, QString()), QVariant());
    // BIT input becomes bytes: "1" in bit(1) is one byte, and "0x3" in bit(16) below is two bytes,
    // zero-padded in front.
    QCOMPARE(typed(3, QStringLiteral("1")), QVariant(QByteArray("\x01")));
    QCOMPARE(typed(3, QStringLiteral("2")),
             QVariant(QStringLiteral("refused: Row 2, column 'b' cannot hold 2: its type bit(1) "
                                     "holds numbers up to 1.")));
    QCOMPARE(typed(4, QStringLiteral("0x3")), QVariant(QByteArray("\x00\x03", 2)));
    QCOMPARE(typed(4, QStringLiteral("12z")),
             QVariant(QStringLiteral("refused: Row 2, column 'not_null_b' cannot hold '12z': its "
                                     "type bit(16) takes a number, written as 0x..., b'...' "
                                     "or in decimal digits.")));
    // Empty is refused in the NOT NULL BIT and JSON columns, while in their nullable counterparts
    // it is NULL.
    QVERIFY(typed(4, QString()).toString().startsWith(QLatin1String("refused: ")));
    QCOMPARE(typed(5, QString()), QVariant());
    QCOMPARE(typed(6, QString()), QVariant());
    QVERIFY(typed(7, QString()).toString().startsWith(QLatin1String("refused: ")));
    QVERIFY(typed(8, QString()).isValid()); // nothing known of the column: as typed
}

void tst_EditableSqlModel::modelStaysConsistent()
{
    EditableSqlModel model;
    // Reports any inconsistency in the model's signals or structure as a QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    load(model, 4);
    model.addEmptyRow();
    model.addEmptyRow();
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("edited")));
    QVERIFY(model.setData(model.index(5, 0), 42));
    // Discarding the two inserted rows emits a single rowsRemoved.
    model.clearChanges(); // discard
    QCOMPARE(removed.size(), 1);
    QCOMPARE(model.rowCount(), 4);

    model.addEmptyRow();
    model.addEmptyRow();
    model.removeInsertedRow(4);
    QVERIFY(model.setData(model.index(2, 0), 99));
    model.commitChanges();
    // One removal from removeInsertedRow and one from commitChanges dropping the remaining
    // inserted row bring the count to 3.
    QCOMPARE(removed.size(), 3);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("99"));

    // Changes the column count of a loaded model, then reloads with load and zero rows, so a blank
    // row added afterwards is row 0.
    model.setHeaders({QStringLiteral("only")});
    load(model, 0);
    model.addEmptyRow();
    QCOMPARE(model.rowCount(), 1);
}

// Runs without a QApplication instance, so the model is exercised with no view attached.
QTEST_APPLESS_MAIN(tst_EditableSqlModel)
#include "tst_EditableSqlModel.moc"
