#include "CommentPage.h"
#include "DatabaseBridge.h"
#include "DesignerLoads.h"
#include "FieldsGridRows.h"
#include "FieldsPage.h"
#include "IndexesPage.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "SqlCodeEditor.h"
#include "SqlPreviewPage.h"
#include "TableDesigner.h"
#include "TestDatabase.h"
#include "ThemeManager.h"
#include "TriggersPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace FieldsGrid;

// The designer on a server whose global sql_mode reads backslashes as plain characters, quotes
// names as strings, makes '' a NULL or DATE a DATETIME: a save stores what the user typed and
// leaves all else of the table exactly as it was, as it does under the server's default mode.
class tst_DesignerModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveChangesOnlyWhatWasEdited_data();
    void saveChangesOnlyWhatWasEdited();
    void saveNamesTheValuesTheServerChanged_data();
    void saveNamesTheValuesTheServerChanged();
};

namespace {

// Made under the server's own mode. Every column, the index and the check hold what a mode
// reads otherwise: backslashes, quotes, an empty default, a DATE.
const QString kFixture = uR"(CREATE TABLE t (
  id int NOT NULL,
  s varchar(20) DEFAULT 'a\\b' COMMENT 'C:\\dir\\ it''s',
  g varchar(30) GENERATED ALWAYS AS (concat(id, '\\')) VIRTUAL,
  d date DEFAULT '2020-01-02',
  e varchar(5) NOT NULL DEFAULT '',
  c int DEFAULT NULL CHECK (c > 0),
  n varchar(20) DEFAULT NULL,
  r varchar(20) DEFAULT NULL,
  PRIMARY KEY (id),
  KEY k (r) USING BTREE COMMENT 'idx \\ it''s',
  CONSTRAINT ck CHECK (r <> 'x\\y')
) COMMENT='tab';
INSERT INTO t (id, s, d, e, c, n, r) VALUES (1, 'p\\q', '2021-03-04', 'x', 1, 'n', 'r'),
  (2, NULL, NULL, '', NULL, NULL, NULL))"_s;

const QString kTyped = u"C:\\dir\\ it's"_s;
// The typed text as SHOW CREATE TABLE writes it under the default mode.
const QString kTypedSql = u"'C:\\\\dir\\\\ it''s'"_s;

enum class Edit {
    TypedComments,       // a column's and the table's comment, saved together
    UpdatedTableComment, // the table's comment, written by the Comment page's Update
    DefaultOnly,         // the default of the column with a comment
    GeneratedComment,    // the comment of the generated column
    DateComment,         // the comment of the DATE column
    EmptyDefaultComment, // the comment of the column whose default is ''
    ColumnCheckComment,  // the comment of the column with a check of its own
    NewDateColumn,       // a new DATE column
    RenamedColumn,       // the column of the index and the table check renamed
    NewTrigger,          // a column's comment and a new trigger, saved together
};

struct Tab
{
    QTabWidget tabs;
    TableDesigner *designer = nullptr;

    Tab(const QString &database, DatabaseBridge *bridge)
        : designer(new TableDesigner(database, u"t"_s, bridge, &tabs))
    {
        tabs.addTab(designer, u"Design: t"_s);
    }
    QTableWidget *grid() const { return designer->findChild<FieldsPage *>()->grid(); }
    bool loaded() const
    {
        return grid()->rowCount() == 8 && designer->findChild<DesignerLoads *>()->idle() &&
               designer->findChild<CommentPage *>()->loadedComment() == "tab"_L1;
    }
    int row(const QString &name) const
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            if (cellText(grid(), row, Name) == name)
                return row;
        }
        return -1;
    }
    void setCell(const QString &column, int cell, const QString &text) const
    {
        grid()->item(row(column), cell)->setText(text);
    }
};

QString cellOf(DatabaseBridge &bridge, const QString &sql, int column)
{
    const QueryResult result = bridge.executeNativeQuerySync(sql);
    return result.error.isEmpty() ? result.rows.value(0).value(column).toString() : result.error;
}

QString showCreate(DatabaseBridge &bridge)
{
    return cellOf(bridge, u"SHOW CREATE TABLE t"_s, 1);
}

// The rows' values, the generated column's computed ones among them.
QList<QList<QVariant>> values(DatabaseBridge &bridge)
{
    const QueryResult result =
        bridge.executeNativeQuerySync(u"SELECT id, s, g, d, e, c, n FROM t ORDER BY id"_s);
    return result.error.isEmpty() ? result.rows : QList<QList<QVariant>>{{result.error}};
}

QString sessionMode(DatabaseBridge &bridge)
{
    return cellOf(bridge, u"SELECT @@SESSION.sql_mode"_s, 0);
}

} // namespace

void tst_DesignerModes::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    // As the program looks, for the screenshot.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    ThemeManager::instance()->applyToApp(qApp);
}

void tst_DesignerModes::saveChangesOnlyWhatWasEdited_data()
{
    QTest::addColumn<QString>("serverMode");
    QTest::addColumn<int>("edit");
    // What SHOW CREATE TABLE, read under the default mode, shows changed: each text of `from`
    // becomes the text of `to` at the same place.
    QTest::addColumn<QStringList>("from");
    QTest::addColumn<QStringList>("to");
    struct Case
    {
        const char *tag;
        Edit edit;
        QStringList from;
        QStringList to;
    };
    const QList<Case> cases{
        {"typed_comments",
         Edit::TypedComments,
         {u"`n` varchar(20) DEFAULT NULL,"_s, u"COMMENT='tab'"_s},
         {u"`n` varchar(20) DEFAULT NULL COMMENT "_s + kTypedSql + u',',
          u"COMMENT="_s + kTypedSql}},
        {"updated_table_comment",
         Edit::UpdatedTableComment,
         {u"COMMENT='tab'"_s},
         {u"COMMENT="_s + kTypedSql}},
        {"default_only",
         Edit::DefaultOnly,
         {u"DEFAULT 'a\\\\b' COMMENT"_s},
         {u"DEFAULT 'b\\\\c' COMMENT"_s}},
        {"generated_comment",
         Edit::GeneratedComment,
         {u"VIRTUAL,"_s},
         {u"VIRTUAL COMMENT 'gen',"_s}},
        {"date_comment",
         Edit::DateComment,
         {u"`d` date DEFAULT '2020-01-02',"_s},
         {u"`d` date DEFAULT '2020-01-02' COMMENT 'when',"_s}},
        {"empty_default_comment",
         Edit::EmptyDefaultComment,
         {u"DEFAULT '',"_s},
         {u"DEFAULT '' COMMENT 'empty',"_s}},
        {"column_check_comment",
         Edit::ColumnCheckComment,
         {u"CHECK (`c` > 0)"_s},
         {u"COMMENT 'counted' CHECK (`c` > 0)"_s}},
        {"new_date_column",
         Edit::NewDateColumn,
         {u"`r` varchar(20) DEFAULT NULL,"_s},
         {u"`r` varchar(20) DEFAULT NULL,\n  `added` date DEFAULT NULL,"_s}},
        {"renamed_column", Edit::RenamedColumn, {u"`r`"_s}, {u"`r2`"_s}},
        {"new_trigger",
         Edit::NewTrigger,
         {u"`n` varchar(20) DEFAULT NULL,"_s},
         {u"`n` varchar(20) DEFAULT NULL COMMENT 'with trigger',"_s}},
    };
    const QList<std::pair<const char *, QString>> modes = ServerSqlMode::usualModes();
    for (const Case &c : cases) {
        for (const auto &[modeTag, mode] : modes)
            QTest::addRow("%s_%s", c.tag, modeTag) << mode << int(c.edit) << c.from << c.to;
    }
}

void tst_DesignerModes::saveChangesOnlyWhatWasEdited()
{
    QFETCH(QString, serverMode);
    QFETCH(int, edit);
    QFETCH(QStringList, from);
    QFETCH(QStringList, to);
    ScratchDatabase db(u"designer_modes"_s);
    QVERIFY(db.isValid());
    QVERIFY(db.exec(kFixture));
    DatabaseBridge reader;
    QVERIFY(TestDatabase::connect(reader, db.name()));
    QString expected = showCreate(reader);
    for (qsizetype i = 0; i < from.size(); ++i) {
        QVERIFY2(expected.contains(from.at(i)), qPrintable(from.at(i)));
        expected.replace(from.at(i), to.at(i));
    }
    const QList<QList<QVariant>> valuesBefore = values(reader);

    ScriptedPrompts prompts;
    QString preview;
    QString savedInMode; // the session's mode of the designer's connection
    {
        ServerSqlMode mode(serverMode);
        QVERIFY(mode.isValid());
        DatabaseBridge bridge;
        QVERIFY(TestDatabase::connect(bridge));
        savedInMode = sessionMode(bridge);
        Tab tab(db.name(), &bridge);
        QTRY_VERIFY_WITH_TIMEOUT(tab.loaded(), 20000);

        auto *tableComment = tab.designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s);
        switch (Edit(edit)) {
        case Edit::TypedComments:
            tab.setCell(u"n"_s, Comment, kTyped);
            tableComment->setPlainText(kTyped);
            break;
        case Edit::UpdatedTableComment:
            tableComment->setPlainText(kTyped);
            QVERIFY(QMetaObject::invokeMethod(tab.designer, "updateTableComment"));
            QTRY_COMPARE_WITH_TIMEOUT(prompts.log.value(0),
                                      u"information|Success|Table comment updated."_s, 20000);
            break;
        case Edit::DefaultOnly:
            tab.setCell(u"s"_s, Default, u"b\\c"_s);
            break;
        case Edit::GeneratedComment:
            tab.setCell(u"g"_s, Comment, u"gen"_s);
            break;
        case Edit::DateComment:
            tab.setCell(u"d"_s, Comment, u"when"_s);
            break;
        case Edit::EmptyDefaultComment:
            tab.setCell(u"e"_s, Comment, u"empty"_s);
            break;
        case Edit::ColumnCheckComment:
            tab.setCell(u"c"_s, Comment, u"counted"_s);
            break;
        case Edit::NewDateColumn: {
            tab.designer->addColumn();
            const int added = tab.grid()->rowCount() - 1;
            tab.grid()->setCurrentCell(added, Length); // the name's editor closes
            tab.grid()->item(added, Name)->setText(u"added"_s);
            typeCombo(tab.grid(), added)->setCurrentText(u"date"_s);
            break;
        }
        case Edit::RenamedColumn:
            tab.setCell(u"r"_s, Name, u"r2"_s);
            break;
        case Edit::NewTrigger:
            tab.setCell(u"n"_s, Comment, u"with trigger"_s);
            tab.designer->addTrigger();
            tab.designer->findChild<TriggersPage *>()->editor()->setPlainText(
                u"SET NEW.n = CONCAT('t', NEW.n)"_s);
            break;
        }
        if (Edit(edit) != Edit::UpdatedTableComment) {
            tab.designer->saveChanges();
            QVERIFY(QTest::qWaitFor([&tab] { return !tab.designer->isSaving(); }, 20000));
            QCOMPARE(prompts.log, QStringList{u"information|Success|Saved successfully."_s});
        }
        QCOMPARE(sessionMode(bridge), savedInMode);
        // The pages read the table again, the preview among them.
        QTRY_VERIFY_WITH_TIMEOUT(tab.designer->findChild<DesignerLoads *>()->idle(), 20000);
        preview = tab.designer->findChild<SqlPreviewPage *>()->editor()->toPlainText();

        if (Edit(edit) == Edit::TypedComments) {
            // The grid, read back from the server, shows the comment as it was typed.
            QCOMPARE(cellText(tab.grid(), tab.row(u"n"_s), Comment), kTyped);
            if (serverMode == "NO_BACKSLASH_ESCAPES"_L1) {
                tab.tabs.resize(1100, 420);
                tab.tabs.show();
                QVERIFY(QTest::qWaitForWindowExposed(&tab.tabs));
                tab.grid()->setCurrentCell(tab.row(u"n"_s), Comment);
                QVERIFY(QDir().mkpath(screenshotFolder()));
                QVERIFY(tab.tabs.grab().save(screenshotFolder() +
                                             u"/designer_comment_no_backslash_escapes.png"_s));
            }
        }
    }
    const QString created = showCreate(reader);
    QCOMPARE(created, expected);
    // The preview shows the table as the server holds it, whole, whatever the session's mode.
    QCOMPARE(preview, created);
    QCOMPARE(values(reader), valuesBefore);
    // A trigger the user wrote is created under the session's mode, as in the mariadb client.
    if (Edit(edit) == Edit::NewTrigger) {
        QCOMPARE(cellOf(reader,
                        u"SELECT SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                        "DATABASE() AND TRIGGER_NAME = 'trg_t_1'"_s,
                        0),
                 savedInMode);
    }
}

namespace {

// What a row of saveNamesTheValuesTheServerChanged changes in the design of the table's second
// column.
enum class SaveEdit {
    Retyped,        // its type and length, as the row gives them
    DuplicateIndex, // a new index on it, which already has one
    Comment,        // its comment
    // Retyped, with one or three new indexes on it, which already has one
    RetypedWithDuplicateIndex,
    RetypedWithDuplicateIndexes,
};

} // namespace

void tst_DesignerModes::saveNamesTheValuesTheServerChanged_data()
{
    QTest::addColumn<bool>("lax"); // the server's sql_mode is '', else its strict default
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("rows"); // of (id, column)
    QTest::addColumn<int>("edit");     // SaveEdit
    QTest::addColumn<QString>("type"); // typed into the grid with the length
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");

    const QString cut = u"warning|Warning|Changes saved, but the server changed values (2 "
                        "warnings): Data truncated for column '%1' at row 1; Data truncated for "
                        "column '%1' at row 2."_s;
    const QString titles = u"(1, 'untitled'), (2, 'untitled')"_s;
    const int retyped = int(SaveEdit::Retyped);
    QTest::newRow("varchar_narrowed_lax")
        << true << u"title varchar(40)"_s << titles << retyped << u"varchar"_s << u"3"_s
        << cut.arg(u"title"_s) << u"unt,unt"_s;
    // Notes, not warnings: the server rounds to a smaller scale in any mode.
    QTest::newRow("decimal_scale_strict")
        << false << u"amount decimal(12,2)"_s << u"(1, 1.50), (2, 99999999.99)"_s << retyped
        << u"decimal"_s << u"12"_s << cut.arg(u"amount"_s) << u"2,100000000"_s;
    // A note that changes no value is named as what the server noted. (The server notes a
    // repeated index only when both name their method.)
    QTest::newRow("duplicate_index")
        << false << u"title varchar(40), KEY k (title) USING BTREE"_s << titles
        << int(SaveEdit::DuplicateIndex) << QString() << QString()
        << u"warning|Warning|Changes saved, with a note from the server: Duplicate index "
           "`idx_dup`. This is deprecated and will be disallowed in a future release."_s
        << u"untitled,untitled"_s;
    // Values changed come first, and a note never takes their place, however many notes the
    // server listed before them.
    const QString indexed = u"title varchar(40), KEY k (title) USING BTREE"_s;
    const QString deprecated = u"This is deprecated and will be disallowed in a future release"_s;
    QTest::newRow("narrowed_with_a_duplicate_index")
        << true << indexed << u"(1, 'untitled')"_s << int(SaveEdit::RetypedWithDuplicateIndex)
        << u"varchar"_s << u"3"_s
        << u"warning|Warning|Changes saved, but the server changed a value and left a note (2 "
           "warnings): Data truncated for column 'title' at row 1; Duplicate index `idx_dup1`. "_s +
               deprecated + u"."_s
        << u"unt"_s;
    QTest::newRow("narrowed_with_duplicate_indexes")
        << true << indexed << titles << int(SaveEdit::RetypedWithDuplicateIndexes) << u"varchar"_s
        << u"3"_s
        << u"warning|Warning|Changes saved, but the server changed values and left a note (5 "
           "warnings): Data truncated for column 'title' at row 1; Data truncated for column "
           "'title' at row 2; Duplicate index `idx_dup1`. "_s +
               deprecated + u"; and 2 more."_s
        << u"unt,unt"_s;
    QTest::newRow("varchar_widened_lax")
        << true << u"title varchar(40)"_s << titles << retyped << u"varchar"_s << u"50"_s
        << u"information|Success|Saved successfully."_s << u"untitled,untitled"_s;
    QTest::newRow("comment_lax") << true << u"title varchar(40)"_s << titles
                                 << int(SaveEdit::Comment) << QString() << QString()
                                 << u"information|Success|Saved successfully."_s
                                 << u"untitled,untitled"_s;
}

// A Save whose ALTER makes the server cut or round stored values says so, with the server's
// messages, as the grid's save does; one whose ALTER leaves a note that changes no value names
// the note and claims no changed value. The save still runs without a question before it. A Save
// that keeps every value and leaves no note says "Saved successfully." and reads no warnings.
void tst_DesignerModes::saveNamesTheValuesTheServerChanged()
{
    QFETCH(bool, lax);
    QFETCH(QString, column);
    QFETCH(QString, rows);
    QFETCH(int, edit);
    QFETCH(QString, type);
    QFETCH(QString, length);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    const QString name = column.section(u' ', 0, 0);
    ScratchDatabase db(u"designer_warnings"_s);
    QVERIFY(db.exec(
        u"CREATE TABLE t (id int PRIMARY KEY, %1); INSERT INTO t VALUES %2"_s.arg(column, rows)));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    ScriptedPrompts prompts;
    {
        ServerSqlMode mode(QString(),
                           lax ? ServerSqlMode::Setting::Exactly : ServerSqlMode::Setting::Added);
        QVERIFY(mode.isValid());
        DatabaseBridge bridge;
        QVERIFY(TestDatabase::connect(bridge));
        Tab tab(db.name(), &bridge);
        QTRY_VERIFY_WITH_TIMEOUT(tab.grid()->rowCount() == 2 &&
                                     tab.designer->findChild<DesignerLoads *>()->idle(),
                                 20000);
        auto *indexes = tab.designer->findChild<IndexesPage *>();
        const auto addIndexes = [&](const QStringList &names) {
            for (const QString &index : names) {
                indexes->addIndex();
                const int row = indexes->grid()->rowCount() - 1;
                indexes->grid()->item(row, 0)->setText(index);
                indexes->fieldsEdit(row)->setText(u"`%1`"_s.arg(name));
            }
        };
        if (SaveEdit(edit) != SaveEdit::DuplicateIndex && SaveEdit(edit) != SaveEdit::Comment) {
            typeCombo(tab.grid(), 1)->setCurrentText(type);
            tab.grid()->item(1, Length)->setText(length);
        }
        switch (SaveEdit(edit)) {
        case SaveEdit::Retyped:
            break;
        case SaveEdit::DuplicateIndex:
            addIndexes({u"idx_dup"_s});
            break;
        case SaveEdit::Comment:
            tab.grid()->item(1, Comment)->setText(u"shown title"_s);
            break;
        case SaveEdit::RetypedWithDuplicateIndex:
            addIndexes({u"idx_dup1"_s});
            break;
        case SaveEdit::RetypedWithDuplicateIndexes:
            addIndexes({u"idx_dup1"_s, u"idx_dup2"_s, u"idx_dup3"_s});
            break;
        }
        tab.designer->saveChanges();
        QVERIFY(QTest::qWaitFor([&tab] { return !tab.designer->isSaving(); }, 20000));
        QCOMPARE(prompts.log, QStringList{message});
        QVERIFY(!tab.designer->isDirty());
        const qsizetype read =
            queryLog.statementsOf(bridge.serverConnectionId()).filter(u"SHOW WARNINGS"_s).size();
        QCOMPARE(read, message.startsWith("warning|"_L1) ? 1 : 0);
        if (QTest::currentDataTag() == "narrowed_with_a_duplicate_index"_L1) {
            const QStringList told = message.split(u'|');
            QMessageBox box(QMessageBox::Warning, told.value(1), told.value(2), QMessageBox::Ok);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QVERIFY(QDir().mkpath(screenshotFolder()));
            QVERIFY(
                box.grab().save(screenshotFolder() + u"/designer_save_value_and_note_box.png"_s));
        }
        if (QTest::currentDataTag() == "varchar_narrowed_lax"_L1) {
            // The designer with the saved column, and the box that told what the server cut.
            tab.tabs.resize(1100, 420);
            tab.tabs.show();
            QVERIFY(QTest::qWaitForWindowExposed(&tab.tabs));
            QTRY_VERIFY_WITH_TIMEOUT(tab.designer->findChild<DesignerLoads *>()->idle(), 20000);
            const QStringList told = message.split(u'|');
            QMessageBox box(QMessageBox::Warning, told.value(1), told.value(2), QMessageBox::Ok,
                            &tab.tabs);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QVERIFY(QDir().mkpath(screenshotFolder()));
            QVERIFY(tab.tabs.grab().save(screenshotFolder() + u"/designer_save_warnings.png"_s));
            QVERIFY(box.grab().save(screenshotFolder() + u"/designer_save_warnings_box.png"_s));
        }
    }
    DatabaseBridge reader;
    QVERIFY(TestDatabase::connect(reader, db.name()));
    QCOMPARE(cellOf(reader, u"SELECT GROUP_CONCAT(%1 ORDER BY id) FROM t"_s.arg(name), 0), stored);
}

QTEST_MAIN(tst_DesignerModes)
#include "tst_DesignerModes.moc"
