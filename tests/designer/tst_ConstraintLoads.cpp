// The Indexes, Foreign Keys and Checks pages against the server: what they load, and that the
// clauses they give for an edit run on MariaDB and leave the table as the user asked.
#include "ChecksPage.h"
#include "DatabaseBridge.h"
#include "DesignClausesToString.h"
#include "FieldsGridRows.h"
#include "FieldsPage.h"
#include "ForeignKeysPage.h"
#include "IndexesPage.h"
#include "TableDesigner.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class tst_ConstraintLoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsWhatTheTableHas();
    void checksOfEachTableOnly();
    void editsRunOnTheServer();
    void droppedColumnTakesItsConstraints();
    void failedStatementPutsForeignKeysBack();

private:
    DatabaseBridge m_bridge;
};

namespace {

// A name with a backtick and a quote: it goes into SHOW INDEX between backticks and into the
// information_schema queries as a literal.
const QString table = u"ord`er's"_s;
const QString quotedTable = u"`ord``er's`"_s;

bool createFixture(const ScratchDatabase &db, const ScratchDatabase &other)
{
    return other.exec(u"CREATE TABLE r (id int PRIMARY KEY)"_s) &&
           db.exec(uR"(CREATE TABLE p (x int, y int, PRIMARY KEY (x, y));
CREATE TABLE %1 (
  id int PRIMARY KEY,
  a int, b int, o int,
  body text,
  title varchar(100),
  qty int CHECK (qty > 0),
  price int,
  CONSTRAINT chk_b CHECK (price < 1000),
  CONSTRAINT chk_a CHECK (price > 0),
  CONSTRAINT fk_ab FOREIGN KEY (a, b) REFERENCES p (x, y),
  CONSTRAINT fk_other FOREIGN KEY (o) REFERENCES %2.r (id) ON UPDATE CASCADE,
  KEY idx_z (b, a),
  KEY Idx_a (title(10) DESC, o),
  FULLTEXT KEY ft (body)
);
CREATE TABLE u (id int, CHECK (id < 5));
CREATE TABLE v (id int, CHECK (id < 7)))"_s.arg(quotedTable, other.quotedName()));
}

struct Tab
{
    QTabWidget tabs;
    TableDesigner *designer;

    Tab(const QString &database, const QString &name, DatabaseBridge *bridge)
        : designer(new TableDesigner(database, name, bridge, &tabs))
    {
        tabs.addTab(designer, "Design: "_L1 + name);
    }
    FieldsPage *fields() const { return designer->findChild<FieldsPage *>(); }
    IndexesPage *indexes() const { return designer->findChild<IndexesPage *>(); }
    ForeignKeysPage *foreignKeys() const { return designer->findChild<ForeignKeysPage *>(); }
    ChecksPage *checks() const { return designer->findChild<ChecksPage *>(); }
    // Waits until every page has what the server holds.
    bool loaded(int columns, int indexes, int foreignKeys, int checks) const
    {
        return QTest::qWaitFor(
            [&] {
                return fields()->grid()->rowCount() == columns &&
                       this->indexes()->grid()->rowCount() == indexes &&
                       this->foreignKeys()->grid()->rowCount() == foreignKeys &&
                       this->checks()->grid()->rowCount() == checks;
            },
            20000);
    }
    int fieldsRow(const QString &name) const
    {
        for (int row = 0; row < fields()->grid()->rowCount(); ++row) {
            if (FieldsGrid::cellText(fields()->grid(), row, FieldsGrid::Name) == name)
                return row;
        }
        return -1;
    }
};

QStringList columnTexts(const QTableWidget *grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts.append(grid->item(row, column)->text());
    return texts;
}

QString showCreateTable(DatabaseBridge &bridge, const QString &database)
{
    const QueryResult result =
        bridge.executeNativeQuerySync(u"SHOW CREATE TABLE `%1`.%2"_s.arg(database, quotedTable));
    return result.rows.value(0).value(1).toString();
}

// Runs the pages' clauses as the save puts them together: the separate drops first, then one
// statement with the drops, the column clauses and the adds, and the restores when that fails.
// Gives the server's error, or nothing.
QString runClauses(DatabaseBridge &bridge, const QString &database, const Tab &tab,
                   const QSet<QString> &dropped, const QMap<QString, QString> &renames,
                   const QList<QString> &columnClauses)
{
    const DesignClauses fk = tab.foreignKeys()->saveClauses(dropped, renames);
    const DesignClauses index = tab.indexes()->saveClauses(dropped, renames);
    const DesignClauses check = tab.checks()->saveClauses(dropped, renames);
    const QString alter = u"ALTER TABLE `%1`.%2 "_s.arg(database, quotedTable);
    const QList<QString> separate = fk.separateDrops + index.separateDrops + check.separateDrops;
    if (!separate.isEmpty()) {
        const StatusResult done =
            bridge.executeUpdateResultSync(alter + separate.join(", "_L1), {});
        if (!done.ok())
            return done.error;
    }
    const QList<QString> clauses =
        fk.drops + index.drops + check.drops + columnClauses + index.adds + fk.adds + check.adds;
    const StatusResult done = bridge.executeUpdateResultSync(alter + clauses.join(", "_L1), {});
    if (!done.ok()) {
        const QList<QString> restores = fk.restores + index.restores + check.restores;
        if (restores.isEmpty())
            return done.error;
        const StatusResult restored =
            bridge.executeUpdateResultSync(alter + restores.join(", "_L1), {});
        if (!restored.ok())
            return done.error + u" (restoring failed: "_s + restored.error + u')';
    }
    return done.error;
}

bool untouched(const Tab &tab)
{
    for (const DesignerPage *page : std::initializer_list<const DesignerPage *>{
             tab.indexes(), tab.foreignKeys(), tab.checks()}) {
        if (!page->saveClauses({}, {}).isEmpty()) {
            qWarning() << QTest::toString(page->saveClauses({}, {}));
            return false;
        }
    }
    return true;
}

} // namespace

void tst_ConstraintLoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(TestDatabase::connect(m_bridge));
}

void tst_ConstraintLoads::loadsWhatTheTableHas()
{
    ScratchDatabase other(u"ref'db"_s); // outlives the table that references it
    ScratchDatabase db(u"constraints"_s);
    QVERIFY(createFixture(db, other));
    Tab tab(db.name(), table, &m_bridge);
    QVERIFY(tab.loaded(8, 5, 2, 3));

    // Indexes in code-unit order, with prefix lengths and descending columns; the foreign keys'
    // own indexes are there too.
    const QTableWidget *indexes = tab.indexes()->grid();
    QCOMPARE(columnTexts(indexes, 0),
             (QStringList{u"Idx_a"_s, u"fk_ab"_s, u"fk_other"_s, u"ft"_s, u"idx_z"_s}));
    QCOMPARE(tab.indexes()->fieldsEdit(0)->text(), u"`title`(10) DESC, `o`"_s);
    QCOMPARE(tab.indexes()->fieldsEdit(4)->text(), u"`b`, `a`"_s);
    QCOMPARE(tab.indexes()->readIndexRow(3).kind, u"FULLTEXT"_s);
    QCOMPARE(tab.indexes()->loadedIndexes().at(3).method, u"FULLTEXT"_s);

    const QTableWidget *keys = tab.foreignKeys()->grid();
    QCOMPARE(tab.foreignKeys()->readForeignKeyRow(0),
             (ForeignKeyDefinition{u"fk_ab"_s, u"fk_ab"_s, u"`a`, `b`"_s, db.name(), u"p"_s,
                                   u"x,y"_s, u"RESTRICT"_s, u"RESTRICT"_s}));
    QCOMPARE(keys->item(1, 2)->text(), other.name());
    QCOMPARE(qobject_cast<QComboBox *>(keys->cellWidget(1, 6))->currentText(), u"CASCADE"_s);

    // Checks by name; the column's own check is listed, read-only.
    QCOMPARE(tab.checks()->editedChecks(),
             (QList<CheckDefinition>{{u"chk_a"_s, u"chk_a"_s, u"`price` > 0"_s, false},
                                     {u"chk_b"_s, u"chk_b"_s, u"`price` < 1000"_s, false},
                                     {u"qty"_s, u"qty"_s, u"`qty` > 0"_s, true}}));

    QVERIFY(untouched(tab));
    QVERIFY(!tab.designer->isDirty());
}

// MariaDB names unnamed checks per table: both tables have a CONSTRAINT_1.
void tst_ConstraintLoads::checksOfEachTableOnly()
{
    ScratchDatabase other(u"ref'db"_s);
    ScratchDatabase db(u"constraints"_s);
    QVERIFY(createFixture(db, other));
    for (const auto &[name, expression] :
         {std::pair{u"u"_s, u"`id` < 5"_s}, {u"v"_s, u"`id` < 7"_s}}) {
        Tab tab(db.name(), name, &m_bridge);
        QVERIFY(tab.loaded(1, 0, 0, 1));
        QCOMPARE(
            tab.checks()->editedChecks(),
            (QList<CheckDefinition>{{u"CONSTRAINT_1"_s, u"CONSTRAINT_1"_s, expression, false}}));
        QVERIFY(untouched(tab));
    }
}

void tst_ConstraintLoads::editsRunOnTheServer()
{
    ScratchDatabase other(u"ref'db"_s);
    ScratchDatabase db(u"constraints"_s);
    QVERIFY(createFixture(db, other));
    {
        Tab tab(db.name(), table, &m_bridge);
        QVERIFY(tab.loaded(8, 5, 2, 3));

        // The column title becomes heading: the prefix index on it is written again with its
        // prefix length and order.
        const int title = tab.fieldsRow(u"title"_s);
        tab.fields()->grid()->item(title, FieldsGrid::Name)->setText(u"heading"_s);
        const QString change =
            u"CHANGE COLUMN `title` "_s + columnDefinitionSql(tab.fields()->columnAt(title));
        // A rule of a foreign key, and two checks.
        qobject_cast<QComboBox *>(tab.foreignKeys()->grid()->cellWidget(0, 5))
            ->setCurrentText(u"CASCADE"_s);
        tab.checks()->grid()->item(0, 1)->setText(u"`price` >= 0"_s);
        tab.checks()->grid()->setCurrentCell(1, 0);
        tab.checks()->removeCheck();

        const QString error =
            runClauses(m_bridge, db.name(), tab, {}, {{u"title"_s, u"heading"_s}}, {change});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    const QString created = showCreateTable(m_bridge, db.name());
    QVERIFY2(created.contains("KEY `Idx_a` (`heading`(10) DESC,`o`)"_L1), qPrintable(created));
    QVERIFY(created.contains("REFERENCES `p` (`x`, `y`) ON DELETE CASCADE"_L1));
    QVERIFY(created.contains("CONSTRAINT `chk_a` CHECK (`price` >= 0)"_L1));
    QVERIFY(!created.contains("chk_b"_L1));
    QVERIFY(created.contains("`qty` int(11) DEFAULT NULL CHECK (`qty` > 0)"_L1));
    QVERIFY(created.contains("FULLTEXT KEY `ft` (`body`)"_L1));

    // Loaded again, the table is what the pages hold: nothing to save.
    Tab again(db.name(), table, &m_bridge);
    QVERIFY(again.loaded(8, 5, 2, 2));
    QCOMPARE(again.indexes()->fieldsEdit(0)->text(), u"`heading`(10) DESC, `o`"_s);
    QVERIFY(untouched(again));
}

void tst_ConstraintLoads::droppedColumnTakesItsConstraints()
{
    ScratchDatabase other(u"ref'db"_s);
    ScratchDatabase db(u"constraints"_s);
    QVERIFY(createFixture(db, other));
    Tab tab(db.name(), table, &m_bridge);
    QVERIFY(tab.loaded(8, 5, 2, 3));

    // Deleting a on the Fields page takes the rows of fk_ab, its index and idx_z; price takes
    // both table checks.
    tab.fields()->grid()->clearSelection();
    tab.fields()->grid()->setCurrentCell(tab.fieldsRow(u"a"_s), 0);
    tab.designer->removeColumn();
    tab.fields()->grid()->setCurrentCell(tab.fieldsRow(u"price"_s), 0);
    tab.designer->removeColumn();
    QCOMPARE(columnTexts(tab.indexes()->grid(), 0),
             (QStringList{u"Idx_a"_s, u"fk_other"_s, u"ft"_s}));
    QCOMPARE(tab.foreignKeys()->grid()->rowCount(), 1);
    QCOMPARE(columnTexts(tab.checks()->grid(), 0), QStringList{u"qty"_s});

    const QString error = runClauses(m_bridge, db.name(), tab, {u"a"_s, u"price"_s}, {},
                                     {u"DROP COLUMN `a`"_s, u"DROP COLUMN `price`"_s});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString created = showCreateTable(m_bridge, db.name());
    for (const char *gone : {"fk_ab", "idx_z", "chk_", "`a`"})
        QVERIFY2(!created.contains(QLatin1StringView(gone)), gone);
    QVERIFY(created.contains("KEY `Idx_a` (`title`(10) DESC,`o`)"_L1));
}

// A replaced foreign key is dropped by a statement of its own; when the main statement fails
// after it, the restore puts the key back as it was.
void tst_ConstraintLoads::failedStatementPutsForeignKeysBack()
{
    ScratchDatabase other(u"ref'db"_s);
    ScratchDatabase db(u"constraints"_s);
    QVERIFY(createFixture(db, other));
    const QString before = showCreateTable(m_bridge, db.name());
    Tab tab(db.name(), table, &m_bridge);
    QVERIFY(tab.loaded(8, 5, 2, 3));
    qobject_cast<QComboBox *>(tab.foreignKeys()->grid()->cellWidget(1, 5))
        ->setCurrentText(u"SET NULL"_s);
    QCOMPARE(tab.foreignKeys()->saveClauses({}, {}).separateDrops.size(), 1);

    const QString error =
        runClauses(m_bridge, db.name(), tab, {}, {}, {u"CHANGE COLUMN `missing` `m` int"_s});
    QVERIFY(error.contains("missing"_L1));
    // The server may list the keys in another order afterwards.
    const auto lines = [](const QString &ddl) {
        QStringList sorted = ddl.split(u'\n');
        sorted.sort();
        return sorted;
    };
    QCOMPARE(lines(showCreateTable(m_bridge, db.name())), lines(before));
}

QTEST_MAIN(tst_ConstraintLoads)
#include "tst_ConstraintLoads.moc"
