// The import wizard driven as a user drives it, offscreen, against the test server: its steps
// and checks, the column mapping, and imports of CSV, JSON and Excel files to their end.
#include "ImportFixtures.h"

#include "ExportJob.h"
#include "ImportMappingTable.h"
#include "ImportWizard.h"

#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobRunnerBlockade.h"
#include "ScriptedPrompts.h"
#include "ShownBoxes.h"
#include "StopGestures.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace Qt::StringLiterals;
using namespace ImportFixtures;

namespace {

// Timeout in milliseconds for every wait on work that runs outside the test's own calls, such as
// server reads, the converter or an import; 60000 is one minute. goTo, importToDone and the
// explicit QTRY waits below all use it.
constexpr int kWait = 60000;

// What a user does to the text of a mapping box.
enum class BoxEdit { None, DeleteAll, Clear, Retype };

// Index of the wizard's current page in its page stack. In these tests 0 is "Select Source", 1
// "Configuration", 2 the column mapping and 3 "Import Progress". goTo and every step check compare
// against these numbers.
int step(const ImportWizard &wizard)
{
    return wizard.pages()->currentIndex();
}

} // namespace

// Lets QTest::addColumn<BoxEdit> and QFETCH hold the enum in the data table of
// editedBoxImportsWhatItShows. Without it that data-driven test cannot store or fetch its rows.
Q_DECLARE_METATYPE(BoxEdit)

class tst_ImportWizardDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stepListOnlyShowsTheStep();
    void tableNameShowsAsTyped();
    void browseChoosesTheFormat();
    void delimiterIsDetectedOnArrival();
    void sourceFileIsChecked();
    void unreadableSourceIsSaid_data();
    void unreadableSourceIsSaid();
    void mappingMatchesAndTypedNames();
    void editedBoxImportsWhatItShows_data();
    void editedBoxImportsWhatItShows();
    void ownExportWithGeneratedColumnsImports();
    void backCancelsAPendingNext();
    void csvImportToDone();
    void nothingMappedGoesBack();
    void closingBeforeAnImportRejects();
    void cancelDuringAnImportRollsBack();
    void escapeAndCloseAskBeforeStopping_data();
    void escapeAndCloseAskBeforeStopping();
    void excelImportToDone();
    void excelColumnsOfOneNameAsShown_data();
    void excelColumnsOfOneNameAsShown();
    void unreadableTableIsSaid();
    void closedWizardLeavesThemeSwitchSound_data();
    void closedWizardLeavesThemeSwitchSound();

private:
    std::unique_ptr<ImportWizard> wizard(const QString &table = u"orders"_s);
    QString file(const QString &name, const QByteArray &bytes);
    // From "Select Source" to the given step with the file, waiting for each step.
    void goTo(ImportWizard &wizard, int target);
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }
    // Presses "Start Import  " on "Import Progress" and waits for "Done"; the log.
    QString importToDone(ImportWizard &wizard);
    // The orders table's rows, "id|order_date|email|note" with N for NULL.
    QString orders();
    QString fakeConverter(const QByteArray &dataMode);

    DatabaseBridge m_bridge;
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

// Runs once for the whole class. Standard paths go to test locations, so settings the wizard
// writes stay out of the user's own. m_bridge connects once and is shared by every wizard and
// every scalar() query.
void tst_ImportWizardDialog::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
}

// Runs before each test and gives it its own scratch database with an empty orders table of four
// columns: id, order_date, email and note. It also gives a fresh folder for source files and fresh
// prompts, so answers queued and entries recorded by one test never reach the next.
void tst_ImportWizardDialog::init()
{
    m_db = std::make_unique<ScratchDatabase>(u"impw"_s);
    QVERIFY(m_db->exec(u"CREATE TABLE orders (id INT PRIMARY KEY, order_date DATE, "
                       "email VARCHAR(40), note TEXT)"_s));
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompts = std::make_unique<ScriptedPrompts>();
}

// Drops the prompts, then the scratch database, then the file folder after each test, so the next
// init() builds all three anew.
void tst_ImportWizardDialog::cleanup()
{
    m_prompts.reset();
    m_db.reset();
    m_dir.reset();
}

// The wizard has no parent and is shown at once. The unique_ptr owns it and deletes it when the
// test ends, whatever step the wizard was left on.
std::unique_ptr<ImportWizard> tst_ImportWizardDialog::wizard(const QString &table)
{
    auto wizard = std::make_unique<ImportWizard>(m_db->name(), table, &m_bridge);
    wizard->show();
    return wizard;
}

// Writes the bytes under the test's temporary folder and returns what writeFile returns. The tests
// put that result into the path field or into the prompts' file answers.
QString tst_ImportWizardDialog::file(const QString &name, const QByteArray &bytes)
{
    return writeFile(m_dir->filePath(name), bytes);
}

// Presses the main button once per step until the target is reached; from step 1 to target 3 that
// is two presses. After each press it waits until the step has moved on, or until the button is
// enabled again, which is how a refused step shows itself. The QCOMPARE then fails when the wizard
// stayed put. A failed check returns from goTo only: it marks the test failed, but the caller goes
// on.
void tst_ImportWizardDialog::goTo(ImportWizard &wizard, int target)
{
    while (step(wizard) < target) {
        const int from = step(wizard);
        wizard.mainButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(step(wizard) == from + 1 || wizard.mainButton()->isEnabled(),
                                 kWait);
        QCOMPARE(step(wizard), from + 1);
    }
}

// Writes a Python script that stands in for the Excel converter. With "--list-sheets" it prints
// one sheet, Sheet1. With "--headers" it prints two column names, id and note. With any other
// first argument it runs dataMode, which must be indented four spaces to form the else branch.
QString tst_ImportWizardDialog::fakeConverter(const QByteArray &dataMode)
{
    return writeFile(m_dir->filePath(u"fake.py"_s), "import json, sys, time\n"
                                                    "if sys.argv[1] == '--list-sheets':\n"
                                                    "    print(json.dumps(['Sheet1']))\n"
                                                    "elif sys.argv[1] == '--headers':\n"
                                                    "    print(json.dumps(['id', 'note']))\n"
                                                    "else:\n" +
                                                        dataMode);
}

// On a timeout this only warns and still returns the log. Callers then check the log with QVERIFY2
// and print it, so a stalled import fails with its log text.
QString tst_ImportWizardDialog::importToDone(ImportWizard &wizard)
{
    wizard.mainButton()->click();
    if (!QTest::qWaitFor([&wizard] { return wizard.mainButton()->text() == u"Done"_s; }, kWait))
        qWarning() << "the import did not end";
    return wizard.log()->toPlainText();
}

// Rows are ordered by id and joined by GROUP_CONCAT's default comma. CONCAT_WS keeps an empty note
// as an empty field, so the row with id 2, no date, no email and note '' reads "2|N|N|".
QString tst_ImportWizardDialog::orders()
{
    return scalar(u"SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(order_date, 'N'), "
                  "IFNULL(email, 'N'), IFNULL(note, 'N')) ORDER BY id) FROM %1.orders"_s.arg(
                      m_db->quotedName()));
}

void tst_ImportWizardDialog::stepListOnlyShowsTheStep()
{
    auto w = wizard();
    QCOMPARE(w->windowTitle(), u"Import Wizard - orders"_s);
    QCOMPARE(w->stepList()->count(), 4);
    // Choosing a row in the step list does not jump to that step: the selection snaps back to row
    // 0 and the page stays on 0.
    w->stepList()->setCurrentRow(2);
    QCOMPARE(w->stepList()->currentRow(), 0);
    QCOMPARE(step(*w), 0);
    QVERIFY(!w->backButton()->isEnabled());
    QCOMPARE(w->mainButton()->text(), u"Next  "_s);
}

// A table's name with signs of markup in it is shown as it is, not drawn as markup.
void tst_ImportWizardDialog::tableNameShowsAsTyped()
{
    // Holds both tags and an ampersand, so the title label would differ if it drew the name as
    // rich text.
    const QString table = u"<b>big</b> & <i>x</i>"_s;
    QWidget window;
    // Parented to a window that is never shown, so it is deleted together with that window when
    // the test returns.
    ImportWizard wizard(m_db->name(), table, &m_bridge, &window);
    const auto *title = wizard.findChild<QLabel *>(u"importWizardTitle"_s);
    QVERIFY(title);
    QCOMPARE(shownText(title), u"Import Data: "_s + table);
}

void tst_ImportWizardDialog::browseChoosesTheFormat()
{
    auto w = wizard();
    const QString csv = file(u"data.CSV"_s, "a;b;c\n1;2;3\n");
    // Each Browse click takes the next queued answer: first the CSV file, then the .txt file, then
    // the JSON file.
    m_prompts->fileAnswers = {csv, file(u"data.txt"_s, "x"), file(u"rows.json"_s, "[]")};
    const auto browse = [&w] {
        for (QPushButton *button : w->findChildren<QPushButton *>()) {
            if (button->text() == u"Browse..."_s)
                button->click();
        }
    };
    browse();
    QCOMPARE(w->pathField()->text(), csv);
    // The upper-case ".CSV" ending still picks index 1, the CSV format. The file's "a;b;c" header
    // sets the semicolon delimiter at the same time.
    QCOMPARE(w->formatCombo()->currentIndex(), 1);
    QCOMPARE(w->delimiterCombo()->currentText(), u"; (Semicolon)"_s);
    // Only the first Browse is recorded here, and it shows the filter of the format chosen before
    // the click. That is the starting format, Excel.
    QCOMPARE(m_prompts->entries(u"getOpenFileName"_s),
             QStringList{u"Select File|Excel Files (*.xls *.xlsx)"_s});
    browse();
    // An ending that matches no format leaves the previous choice, CSV, in place.
    QCOMPARE(w->formatCombo()->currentIndex(), 1); // data.txt: unchanged
    browse();
    QCOMPARE(w->formatCombo()->currentIndex(), 2);
}

void tst_ImportWizardDialog::delimiterIsDetectedOnArrival()
{
    auto w = wizard();
    w->formatCombo()->setCurrentIndex(1);
    // Each line holds one ';' and one ','. The delimiter is detected when Next arrives on
    // Configuration and settles on the semicolon, replacing the index 2 set just before.
    w->pathField()->setText(file(u"semi.csv"_s, "id;note,x\n1;a,b\n"));
    w->delimiterCombo()->setCurrentIndex(2);
    goTo(*w, 1);
    QCOMPARE(w->delimiterCombo()->currentText(), u"; (Semicolon)"_s);
    // A manual choice holds until Next arrives here again.
    w->delimiterCombo()->setCurrentIndex(0);
    w->backButton()->click();
    goTo(*w, 1);
    // Going back and pressing Next again runs the detection anew, so the manual index 0 is
    // replaced by 1, the semicolon entry.
    QCOMPARE(w->delimiterCombo()->currentIndex(), 1);
}

void tst_ImportWizardDialog::sourceFileIsChecked()
{
    auto w = wizard();
    // The first press has an empty path and the second a path to a missing file. Both give the
    // same warning and neither leaves step 0.
    w->mainButton()->click();
    w->pathField()->setText(m_dir->filePath(u"missing.csv"_s));
    w->mainButton()->click();
    QCOMPARE(m_prompts->entries(u"warning"_s),
             QStringList(2, u"Error|Please select a valid source file."_s));
    QCOMPARE(step(*w), 0);

    // A CSV file without a record stays on "Configuration", and says why.
    w->formatCombo()->setCurrentIndex(1);
    // The file exists, so step 0 lets it through. Reading the header on the next Next finds only
    // empty lines, which gives a critical box rather than one more warning.
    w->pathField()->setText(file(u"blank.csv"_s, "\n\n"));
    goTo(*w, 1);
    w->mainButton()->click();
    // The header is read after the click returns, so the test waits for the main button to be
    // enabled again before checking the step.
    QTRY_VERIFY(w->mainButton()->isEnabled());
    QCOMPARE(step(*w), 1);
    QCOMPARE(m_prompts->entries(u"warning"_s).size(), 2);
    QCOMPARE(m_prompts->entries(u"critical"_s),
             QStringList{u"Import Error|The file holds no line with column names."_s});
}

void tst_ImportWizardDialog::unreadableSourceIsSaid_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // An object at the top level instead of an array of row objects.
    QTest::newRow("json_not_an_array") << int(ImportFormat::Json) << QByteArray(R"({"id": 1})")
                                       << u"The JSON document is not an array of row objects."_s;
    QTest::newRow("csv_in_utf16") << int(ImportFormat::Csv)
                                  << QByteArray("\xFF\xFEi\0d\0\n\0001\0\n\0", 12)
                                  << u"The file is UTF-16 text, not UTF-8."_s;
    QTest::newRow("json_in_utf16")
        << int(ImportFormat::Json) << QByteArray("\xFF\xFE[\0{\0\"\0i\0d\0\"\0:\0001\0}\0]\0", 22)
        << u"The file is UTF-16 text, not UTF-8."_s;
    // The outer array plus 100000 nested arrays gives 100001 levels, which the reader refuses.
    QTest::newRow("json_nested_deeply")
        << int(ImportFormat::Json) << "[" + QByteArray(100000, '[') + QByteArray(100000, ']') + "]"
        << u"values nested too deeply"_s;
}

void tst_ImportWizardDialog::unreadableSourceIsSaid()
{
    QFETCH(int, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    auto w = wizard();
    w->formatCombo()->setCurrentIndex(format);
    w->pathField()->setText(file(u"source"_s, bytes));
    goTo(*w, 1);
    w->mainButton()->click();
    // Reading the source runs after the click, and the button comes back once the refusal is
    // known. Exactly one critical entry must carry the row's reason.
    QTRY_VERIFY_WITH_TIMEOUT(w->mainButton()->isEnabled(), kWait);
    QCOMPARE(step(*w), 1);
    const QStringList errors = m_prompts->entries(u"critical"_s);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(u"Import Error|"_s) && errors.first().contains(reason),
             qPrintable(errors.first()));
}

void tst_ImportWizardDialog::mappingMatchesAndTypedNames()
{
    auto w = wizard();
    w->formatCombo()->setCurrentIndex(1);
    w->pathField()->setText(
        file(u"cols.csv"_s, "ID,  Order   Date ,OrderDate,mail,Note\n1,2024-01-02,x,y,z\n"));
    goTo(*w, 2);
    ImportMappingTable *table = w->mappingTable();
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(table->chosenTarget(0), u"id"_s);
    QCOMPARE(table->chosenTarget(1), u"order_date"_s);
    QCOMPARE(table->chosenTarget(2), QString());
    QCOMPARE(table->chosenTarget(4), u"note"_s);
    QComboBox *mail = table->comboAt(3);
    // The box lists only the table's four target columns, with no blank entry.
    QCOMPARE(mail->count(), 4);
    // Typing into the empty editable box in another case still selects the column email.
    QTest::keyClicks(mail->lineEdit(), u"EMAIL"_s);
    QCOMPARE(table->chosenTarget(3), u"email"_s);
    mail->lineEdit()->setText(u"no such column"_s);
    QCOMPARE(table->chosenTarget(3), QString());
    // Keys are target column indexes and values are file column indexes. Here id and order_date
    // come from columns 0 and 1, and note, target 3, comes from column 4. The box with unknown
    // text maps nothing.
    QCOMPARE(table->mapping(), (QMap<int, int>{{0, 0}, {1, 1}, {3, 4}}));
    // Two rows on one target: the later one counts.
    table->comboAt(2)->setCurrentIndex(1);
    // Row 2 now also points at order_date, target 1. The mapping keeps the later row, so target 1
    // takes file column 2 instead of 1.
    QCOMPARE(table->mapping().value(1), 2);

    // Back from the mapping forgets it.
    w->backButton()->click();
    // Pressing Back empties the mapping table, so returning to step 2 builds it again from the
    // file.
    QCOMPARE(table->rowCount(), 0);
}

void tst_ImportWizardDialog::editedBoxImportsWhatItShows_data()
{
    QTest::addColumn<BoxEdit>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rows");

    // Rows are written as orders() prints them. Only the email column can change, or the file's
    // email value can move into note.
    QTest::newRow("entry_kept") << BoxEdit::None << QString() << u"1|2024-01-02|a@b.c|N"_s;
    QTest::newRow("emptied_with_keys") << BoxEdit::DeleteAll << QString() << u"1|2024-01-02|N|N"_s;
    QTest::newRow("cleared") << BoxEdit::Clear << QString() << u"1|2024-01-02|N|N"_s;
    QTest::newRow("blanks_typed") << BoxEdit::Retype << u"  "_s << u"1|2024-01-02|N|N"_s;
    QTest::newRow("retyped_other_column")
        << BoxEdit::Retype << u"note"_s << u"1|2024-01-02|N|a@b.c"_s;
    // "mail" names no column, so the box maps nothing, as blank text does.
    QTest::newRow("retyped_unknown") << BoxEdit::Retype << u"mail"_s << u"1|2024-01-02|N|N"_s;
}

// The email box starts on its automatic choice; the user edits its text, then leaves the box
// and imports. The rows on the server follow what the box showed.
void tst_ImportWizardDialog::editedBoxImportsWhatItShows()
{
    QFETCH(BoxEdit, edit);
    QFETCH(QString, typed);
    QFETCH(QString, rows);

    auto w = wizard();
    w->formatCombo()->setCurrentIndex(int(ImportFormat::Csv));
    w->pathField()->setText(file(u"orders.csv"_s, "id,order_date,email\n1,2024-01-02,a@b.c\n"));
    goTo(*w, 2);
    QComboBox *email = w->mappingTable()->comboAt(2);
    QCOMPARE(email->currentText(), u"email"_s);
    QLineEdit *line = email->lineEdit();
    // The window must be active and the line edit focused, or the key events below would not reach
    // the box.
    QApplication::setActiveWindow(w.get());
    line->setFocus();
    if (edit == BoxEdit::DeleteAll || edit == BoxEdit::Retype) {
        // Ctrl+A then Delete empties the box by keys, as a user would, unlike the direct clear()
        // of the Clear case.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Delete);
    }
    if (edit == BoxEdit::Clear)
        line->clear();
    QTest::keyClicks(line, typed);
    QCOMPARE(email->currentText(), edit == BoxEdit::None ? u"email"_s : typed);
    // Focus leaves the box before Next, so the edit is finished the way a user finishes it by
    // moving away.
    w->mainButton()->setFocus();
    goTo(*w, 3);
    const QString log = importToDone(*w);
    QVERIFY2(log.contains(u"Import complete."_s), qPrintable(log));
    QCOMPARE(orders(), rows);
}

// A table with generated columns, exported by the program and imported back into it: the
// file names every column, but only those the server takes values for are chosen.
void tst_ImportWizardDialog::ownExportWithGeneratedColumnsImports()
{
    // total is computed from price and qty and is not stored, while label is stored. The server
    // computes both, so neither may be given a value by an insert.
    QVERIFY(m_db->exec(u"CREATE TABLE items (id INT PRIMARY KEY, price DECIMAL(8,2), qty INT, "
                       "total DECIMAL(10,2) AS (price * qty) VIRTUAL, "
                       "label VARCHAR(20) AS (CONCAT('#', id)) STORED)"_s));
    QVERIFY(m_db->exec(u"INSERT INTO items (id, price, qty) VALUES (1, 2.50, 4), (2, 10, NULL)"_s));
    ExportRequest exported;
    exported.profile = TestDatabase::connectionInfo();
    exported.database = m_db->name();
    exported.table = u"items"_s;
    exported.columns = {u"id"_s, u"price"_s, u"qty"_s, u"total"_s, u"label"_s};
    exported.format = ExportFormat::Csv;
    exported.filePath = m_dir->filePath(u"items.csv"_s);
    // runExportJob returns an empty text on success and the failure text otherwise. The export
    // names all five columns, generated ones included.
    const QString failure = runExportJob(exported);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The rows are removed so that importing the same ids back does not clash on the primary key.
    QVERIFY(m_db->exec(u"DELETE FROM items"_s));

    auto w = wizard(u"items"_s);
    w->formatCombo()->setCurrentIndex(int(ImportFormat::Csv));
    w->pathField()->setText(exported.filePath);
    goTo(*w, 2);
    ImportMappingTable *table = w->mappingTable();
    QCOMPARE(table->rowCount(), 5);
    const QList<QString> chosen = {table->chosenTarget(0), table->chosenTarget(1),
                                   table->chosenTarget(2), table->chosenTarget(3),
                                   table->chosenTarget(4)};
    // Only id, price and qty are chosen. The generated total and label start unmapped, so the
    // insert gives them no values.
    QCOMPARE(chosen, (QList<QString>{u"id"_s, u"price"_s, u"qty"_s, QString(), QString()}));
    QVERIFY(table->comboAt(3)->lineEdit()->text().isEmpty());
    // Still there to be chosen by hand.
    QCOMPARE(table->comboAt(3)->findText(u"total"_s), 3);
    goTo(*w, 3);
    const QString log = importToDone(*w);
    QVERIFY2(log.contains(u"Import complete.\nTotal Processed: 2\nSuccess: 2\nErrors: 0\n"_s),
             qPrintable(log));
    // The server recomputes the generated columns: 2.50 * 4 gives total 10.00 and id 1 gives label
    // "#1". Row 2 has a NULL qty, so its total is NULL while its label is still "#2".
    QCOMPARE(
        scalar(u"SELECT GROUP_CONCAT(CONCAT_WS('|', id, price, IFNULL(qty, 'N'), "
               "IFNULL(total, 'N'), label) ORDER BY id) FROM %1.items"_s.arg(m_db->quotedName())),
        u"1|2.50|4|10.00|#1,2|10.00|N|N|#2"_s);
}

void tst_ImportWizardDialog::backCancelsAPendingNext()
{
    auto w = wizard();
    w->formatCombo()->setCurrentIndex(2);
    w->pathField()->setText(file(u"rows.json"_s, R"([{"id": 1}])"));
    goTo(*w, 1);
    // The step change runs later on the event loop, and the button stays disabled until it does.
    w->mainButton()->click(); // deferred to the event loop
    QVERIFY(!w->mainButton()->isEnabled());
    w->backButton()->click();
    QCOMPARE(step(*w), 0);
    // Running the pending Next after Back must not move the wizard forward, and must leave the
    // button usable.
    QCoreApplication::processEvents();
    QCOMPARE(step(*w), 0);
    QVERIFY(w->mainButton()->isEnabled());
}

void tst_ImportWizardDialog::csvImportToDone()
{
    auto w = wizard();
    w->formatCombo()->setCurrentIndex(1);
    w->pathField()->setText(
        file(u"orders.csv"_s,
             "id,order date,email,Note\n1,2024-01-02,a@b.c,\"x\"\"y\"\n2,,NULL,\"\"\n"));
    goTo(*w, 3);
    QCOMPARE(w->mainButton()->text(), u"Start Import  "_s);
    // Back and Next again: still one import when Start is pressed.
    w->backButton()->click();
    QCOMPARE(w->mainButton()->text(), u"Next  "_s);
    goTo(*w, 3);
    QSignalSpy finished(w.get(), &QDialog::finished);
    w->mainButton()->click();
    // While the import runs the button shows " Importing...  " and Back is off. Back stays off
    // after Done as well.
    QCOMPARE(w->mainButton()->text(), u" Importing...  "_s);
    QVERIFY(!w->backButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(w->mainButton()->text(), u"Done"_s, kWait);
    QVERIFY(w->cancelButton()->isHidden());
    QVERIFY(!w->backButton()->isEnabled());
    const QString log = w->log()->toPlainText();
    QVERIFY2(log.startsWith(u"Starting import process...\nPreparing data...\n"_s), qPrintable(log));
    QVERIFY2(log.contains(u"Import complete.\nTotal Processed: 2\nSuccess: 2\nErrors: 0\n"_s),
             qPrintable(log));
    QCOMPARE(w->progressBar()->value(), w->progressBar()->maximum());
    // Pressing Done accepts the dialog once. A second import from the earlier Back and Next would
    // break the success count of 2 checked above.
    w->mainButton()->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(order_date, 'N'), "
                    "IFNULL(email, 'N'), IFNULL(note, 'N')) ORDER BY id) FROM %1.orders"_s.arg(
                        m_db->quotedName())),
             u"1|2024-01-02|a@b.c|x\"y,2|N|N|"_s);
}

void tst_ImportWizardDialog::nothingMappedGoesBack()
{
    auto w = wizard();
    w->formatCombo()->setCurrentIndex(1);
    w->pathField()->setText(file(u"other.csv"_s, "a,b\n1,2\n"));
    // Neither "a" nor "b" matches a column of orders, so steps 1 and 2 pass but the mapping is
    // empty.
    goTo(*w, 3);
    // Start with nothing mapped warns, returns to step 2 with Next and Back enabled, and creates
    // no import job.
    w->mainButton()->click();
    QCOMPARE(m_prompts->entries(u"warning"_s), QStringList{u"Error|No columns mapped."_s});
    QCOMPARE(step(*w), 2);
    QCOMPARE(w->mainButton()->text(), u"Next  "_s);
    QVERIFY(w->mainButton()->isEnabled() && w->backButton()->isEnabled());
    QVERIFY(!w->importJob());
}

void tst_ImportWizardDialog::closingBeforeAnImportRejects()
{
    auto w = wizard();
    QSignalSpy finished(w.get(), &QDialog::finished);
    // Before any import, both the Cancel button and Escape finish the dialog as Rejected.
    w->cancelButton()->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    auto escaped = wizard();
    QSignalSpy escapedFinished(escaped.get(), &QDialog::finished);
    QTest::keyClick(escaped.get(), Qt::Key_Escape);
    QCOMPARE(escapedFinished.first().first().toInt(), int(QDialog::Rejected));
}

void tst_ImportWizardDialog::cancelDuringAnImportRollsBack()
{
    auto w = wizard();
    // The converter sends a row, then hangs: the import can only end by a cancel.
    w->setExcelConverter({fakeConverter("    print('@@BATCH@@[[1, \"a\"]]', flush=True)\n"
                                        "    time.sleep(600)\n"),
                          {u"/usr/bin/python3"_s}});
    w->pathField()->setText(file(u"book.xlsx"_s, "not read by the fake"));
    goTo(*w, 3);
    QCOMPARE(w->sheetCombo()->currentText(), u"Sheet1"_s);
    QSignalSpy finished(w.get(), &QDialog::finished);
    w->mainButton()->click();
    // Waits until the job exists and runs, so Escape meets a running import rather than the idle
    // wizard.
    QTRY_VERIFY(w->importJob() && w->importJob()->isRunning());
    // Escape answered Yes asks the import to stop; the dialog stays until it has.
    m_prompts->questionAnswers = {QMessageBox::Yes};
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QVERIFY(finished.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(w->mainButton()->text(), u"Done"_s, kWait);
    QCOMPARE(m_prompts->entries(u"warningQuestion"_s), QStringList{stopQuestionEntry(u"Import"_s)});
    QVERIFY2(w->log()->toPlainText().contains(u"Import cancelled and rolled back."_s),
             qPrintable(w->log()->toPlainText()));
    // The batch that was already sent is rolled back, so orders stays empty.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.orders"_s.arg(m_db->quotedName())), u"0"_s);
    // Once it has run, closing the dialog tells the caller the table may have changed.
    w->reject();
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
}

void tst_ImportWizardDialog::escapeAndCloseAskBeforeStopping_data()
{
    addStopGestureRows();
}

// The wizard's Escape and close control ask before they stop its import, its Cancel does not;
// the import waits for a thread of the held job runner meanwhile.
void tst_ImportWizardDialog::escapeAndCloseAskBeforeStopping()
{
    QFETCH(StopGesture, gesture);
    QFETCH(bool, stops);
    auto w = wizard();
    w->formatCombo()->setCurrentIndex(int(ImportFormat::Json));
    w->pathField()->setText(file(u"rows.json"_s, R"([{"id": 7, "note": "x"}])"));
    goTo(*w, 3);
    // While the blockade lives the job runner is held, so the import cannot get through its rows
    // while the gesture is checked.
    JobRunnerBlockade blockade;
    w->mainButton()->click();
    checkStopGesture(gesture, stops, w.get(), w->importJob(), w->cancelButton());
    // checkStopGesture signals failure only through the test's state, so the checks that follow
    // would fail a second time without this return.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w->log()->toPlainText().contains(u"Cancelling..."_s), stops);
    // A stop ends on Done with "Cancelling..." in the log, while a refused gesture leaves the
    // import waiting. The table is empty either way.
    QCOMPARE(w->mainButton()->text(), stops ? u"Done"_s : u" Importing...  "_s);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.orders"_s.arg(m_db->quotedName())), u"0"_s);
}

void tst_ImportWizardDialog::excelImportToDone()
{
    if (pythonWithOpenpyxl().isEmpty())
        QSKIP("no Python with openpyxl");
    const QString book = m_dir->filePath(u"orders.xlsx"_s);
    QVERIFY(runPython(uR"(
import datetime, openpyxl
book = openpyxl.Workbook()
book.active.title = "Notes"
sheet = book.create_sheet("Orders")
sheet.append(["ID", "Order Date", "E-Mail", "note"])
sheet.append([7, datetime.date(2023, 12, 24), "x@y.z", None])
sheet.append([8, None, None, "last"])
book.save(r"%1")
)"_s.arg(book)));
    auto w = wizard();
    w->pathField()->setText(book);
    goTo(*w, 1);
    // The workbook holds two sheets: Notes, the active one, first and Orders second. The data is
    // on Orders, so it is chosen by name.
    QCOMPARE(w->sheetCombo()->count(), 2);
    w->sheetCombo()->setCurrentText(u"Orders"_s);
    goTo(*w, 2);
    QCOMPARE(w->mappingTable()->rowCount(), 4);
    // "E-Mail" is not matched to email on its own, so it is mapped by hand before the import.
    QCOMPARE(w->mappingTable()->chosenTarget(2), QString());
    w->mappingTable()->comboAt(2)->setCurrentText(u"email"_s);
    goTo(*w, 3);
    w->mainButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->mainButton()->text(), u"Done"_s, kWait);
    QVERIFY2(w->log()->toPlainText().contains(u"Import complete."_s),
             qPrintable(w->log()->toPlainText()));
    // The date cell arrives as 2023-12-24, and the empty cells of both rows arrive as NULL.
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(order_date, 'N'), "
                    "IFNULL(email, 'N'), IFNULL(note, 'N')) ORDER BY id) FROM %1.orders"_s.arg(
                        m_db->quotedName())),
             u"7|2023-12-24|x@y.z|N,8|N|N|last"_s);
}

// A sheet with two columns named a, in either format: the mapping page shows both, each on its
// own row, and what lands in the table is the sheet column each row showed. The mapping starts
// with both on a, where the later row counts, as for a CSV file of the same layout.
void tst_ImportWizardDialog::excelColumnsOfOneNameAsShown_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("secondIntoB"); // the second a into b, and the b column left out
    QTest::addColumn<QString>("rows");

    for (const QString &format : {u"xlsx"_s, u"xls"_s}) {
        const QString file = u"dup."_s + format;
        // Both "a" columns start on target a and the later one wins, so a receives the second and
        // the fourth value and b receives b1 and b2.
        QTest::newRow(qPrintable(format + u"_mapping_as_it_starts"_s))
            << file << false << u"1|second|b1,2|fourth|b2"_s;
        // The second "a" goes to b and the b column is dropped, so a receives first and third
        // while b receives second and fourth.
        QTest::newRow(qPrintable(format + u"_second_a_into_b"_s))
            << file << true << u"1|first|second,2|third|fourth"_s;
    }
}

void tst_ImportWizardDialog::excelColumnsOfOneNameAsShown()
{
    QFETCH(QString, fileName);
    QFETCH(bool, secondIntoB);
    QFETCH(QString, rows);
    if (pythonWithOpenpyxl().isEmpty())
        QSKIP("no Python with openpyxl");
    QVERIFY(m_db->exec(u"CREATE TABLE dup (id INT PRIMARY KEY, a VARCHAR(20), b VARCHAR(20))"_s));
    const QString book = m_dir->filePath(fileName);
    // The header holds "a" twice. Rows 1 and 2 tell apart the values from each of the two columns.
    QVERIFY(writeWorkbook(book, uR"([["id", "a", "a", "b"], [1, "first", "second", "b1"],
        [2, "third", "fourth", "b2"]])"_s));

    auto w = wizard(u"dup"_s);
    w->pathField()->setText(book);
    goTo(*w, 2);
    ImportMappingTable *table = w->mappingTable();
    QCOMPARE(table->rowCount(), 4);
    QStringList shown;
    for (int row = 0; row < 4; ++row)
        shown += table->item(row, 0)->text() + u'>' + table->chosenTarget(row);
    // Each row shows its sheet header and chosen target, and the two "a" columns keep separate
    // rows.
    QCOMPARE(shown, (QStringList{u"id>id"_s, u"a>a"_s, u"a>a"_s, u"b>b"_s}));
    if (secondIntoB) {
        table->comboAt(2)->setCurrentText(u"b"_s);
        table->comboAt(3)->lineEdit()->clear();
        // Target 2, b, now takes file column 2, the second "a". File column 3, the b column, is no
        // longer mapped.
        QCOMPARE(table->mapping(), (QMap<int, int>{{0, 0}, {1, 1}, {2, 2}}));
    }
    goTo(*w, 3);
    const QString log = importToDone(*w);
    QVERIFY2(log.contains(u"Import complete."_s), qPrintable(log));
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(a, 'N'), IFNULL(b, 'N')) "
                    "ORDER BY id) FROM %1.dup"_s.arg(m_db->quotedName())),
             rows);
}

// A table whose columns cannot be read (dropped meanwhile) keeps the wizard on its
// configuration with the server's reason, instead of an empty mapping that blames the user.
void tst_ImportWizardDialog::unreadableTableIsSaid()
{
    auto w = wizard(u"no_such_table"_s);
    // Waits for the failed read of the missing table's columns to come back, so that Next meets
    // its result.
    QTRY_VERIFY(w->targetColumnsLoaded());
    w->formatCombo()->setCurrentIndex(2);
    w->pathField()->setText(file(u"rows.json"_s, R"([{"id": 1}])"));
    goTo(*w, 1);
    // Leaving Configuration needs the target columns. Their read failed, so the wizard stays on
    // step 1 with the server's reason and shows no empty mapping.
    w->mainButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->mainButton()->isEnabled(), kWait);
    QCOMPARE(step(*w), 1);
    const QStringList warnings = m_prompts->entries(u"warning"_s);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(u"Error|Failed to read the table's columns: "_s) &&
                 warnings.first().contains(u"doesn't exist"_s),
             qPrintable(warnings.first()));
}

// A wizard closed on any step, or with Done, leaves nothing behind that a theme switch would
// touch: the switch restyles every widget of the program. (Freed memory is overwritten in the
// sanitizer runs, so a stale pointer kept inside Qt fails here.)
void tst_ImportWizardDialog::closedWizardLeavesThemeSwitchSound_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("reached"); // the step Next was last pressed on; 3: imported
    const QByteArray rows = R"([{"id": 7, "note": "x"}])";
    // -1 closes on the first page without pressing Next.
    QTest::newRow("first_page") << rows << -1;
    QTest::newRow("column_mapping") << rows << 1;
    // Not an array, so Next on Configuration is refused with a critical prompt and the wizard
    // stays on step 1.
    QTest::newRow("error_box") << QByteArray(R"({"id": 1})") << 1;
    QTest::newRow("progress_page_and_back") << rows << 2;
    QTest::newRow("done") << rows << 3;
}

void tst_ImportWizardDialog::closedWizardLeavesThemeSwitchSound()
{
    QFETCH(QByteArray, json);
    QFETCH(int, reached);
    ThemeManager &theme = *ThemeManager::instance();
    // The theme is applied before the wizard exists, so the wizard is built under it, as in the
    // program.
    theme.applyToApp(qApp);
    QWidget window;
    auto *wizard = new ImportWizard(m_db->name(), u"orders"_s, &m_bridge, &window);
    // Closing deletes the wizard, and the QPointer turns null once it is gone. The test waits for
    // that before switching themes.
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ImportWizard> alive = wizard;
    window.show();
    wizard->open();
    wizard->formatCombo()->setCurrentIndex(int(ImportFormat::Json));
    wizard->pathField()->setText(file(u"rows.json"_s, json));
    if (reached >= 0)
        goTo(*wizard, reached);
    // With valid rows this Next reaches the mapping. With the object of the error_box row it stops
    // on step 1 once the button is enabled again.
    if (reached == 1) {
        wizard->mainButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(wizard->mainButton()->isEnabled(), kWait);
    } else if (reached == 2) {
        goTo(*wizard, 3);
        wizard->backButton()->click();
    } else if (reached == 3) {
        goTo(*wizard, 3);
        wizard->mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(wizard->mainButton()->text(), u"Done"_s, kWait);
    }
    // A finished wizard closes through Done. Every other case closes through Cancel, with no
    // import running.
    if (reached == 3)
        wizard->mainButton()->click();
    else
        wizard->cancelButton()->click();
    QTRY_VERIFY(!alive);
    // Switching twice ends on the theme the test started with, and each switch restyles every live
    // widget.
    for (int i = 0; i < 2; ++i) {
        theme.toggle();
        theme.applyToApp(qApp);
    }
}

QTEST_MAIN(tst_ImportWizardDialog)
#include "tst_ImportWizardDialog.moc"
