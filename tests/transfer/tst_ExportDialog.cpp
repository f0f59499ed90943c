// The export wizard driven through its buttons against the test server: its pages and choices,
// and whole runs from Start to Close.
#include "ExportDialog.h"

#include "AppTheme.h"
#include "ScriptedPrompts.h"
#include "StopGestures.h"
#include "ThemeManager.h"

#include "CsvTextHelpers.h"
#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobRunnerBlockade.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// `bridge` as the connection of a query tab whose runs went to the session it holds now.
QueryTabRun ranIn(DatabaseBridge &bridge)
{
    // The session number is read at the moment of the call, so each query dialog below is given
    // the session its bridge holds when the dialog is built; queryReadsAsInItsTab calls it only
    // after the tab's set-up statement has run.
    return {TestDatabase::sessionNumber(bridge), false};
}

// Matches the whole label exactly, so the padding spaces of the wizard's labels ("Next  ", "
// Back", "Start  ", " Finished  ") must be written out. The first match in findChildren order
// wins. A null result is how the tests check that a label is gone.
QPushButton *button(const QDialog &dialog, const QString &text)
{
    for (QPushButton *found : dialog.findChildren<QPushButton *>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

// Matches by substring, so ".csv" finds the radio button whose label merely contains the
// extension. The first such button wins.
QRadioButton *formatButton(const QDialog &dialog, const QString &extension)
{
    for (QRadioButton *found : dialog.findChildren<QRadioButton *>()) {
        if (found->text().contains(extension))
            return found;
    }
    return nullptr;
}

// Exact match on the label, like button(); null when no check box carries that text.
QCheckBox *checkBox(const QDialog &dialog, const QString &text)
{
    for (QCheckBox *found : dialog.findChildren<QCheckBox *>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

// Takes the first QListWidget under the dialog, which the tests treat as the column list of the
// columns page.
QListWidget *columnList(const QDialog &dialog)
{
    return dialog.findChild<QListWidget *>();
}

// Names come in list order, so comparisons with a QStringList also check the column order. The
// list is dereferenced unchecked, so the dialog must already hold one.
QStringList checkedColumns(const QDialog &dialog)
{
    QStringList names;
    const QListWidget *list = columnList(dialog);
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            names.append(list->item(i)->text());
    }
    return names;
}

// The hidden path field, as the file page's table shows it.
QLineEdit *pathField(const QDialog &dialog)
{
    // The first line edit that is both hidden and editable is taken as the path field. The cell
    // editor opened by typeIntoFileCell is a visible child of the table, so this rule passes it
    // over.
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>()) {
        if (edit->isHidden() && !edit->isReadOnly())
            return edit;
    }
    return nullptr;
}

// The file page's "Export to" cell.
QTableWidgetItem *fileCell(const QDialog &dialog)
{
    // Row 0, column 1 of the first table in the dialog; the item must exist, since it is used
    // without a check.
    return dialog.findChild<QTableWidget *>()->item(0, 1);
}

// Types `text` into the "Export to" cell as the user does: a double-click (after the press that
// makes the cell current) opens its editor, Tab commits it. The file page must be showing.
bool typeIntoFileCell(const QDialog &dialog, const QString &text)
{
    auto *table = dialog.findChild<QTableWidget *>();
    // The centre of the cell's rectangle in viewport coordinates, which the mouse events below
    // need.
    const QPoint cell = table->visualItemRect(fileCell(dialog)).center();
    // The single click makes the cell current first, so that the following double click opens its
    // editor.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    // The item editor is created inside the viewport. No editor means the double click did not
    // start editing, and the caller's QVERIFY fails instead of typing into nothing.
    auto *editor = table->viewport()->findChild<QLineEdit *>();
    if (!editor)
        return false;
    // Ctrl+A selects the proposed path, so the typed text replaces it instead of being appended to
    // it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    // Tab ends the edit and commits the text to the cell, which is what a user's edit does before
    // the wizard reads it.
    QTest::keyClick(editor, Qt::Key_Tab);
    return true;
}

QString logText(const QDialog &dialog)
{
    // The dialog's first QTextEdit is its log. Tests split it on '\n' to check lines one by one.
    return dialog.findChild<QTextEdit *>()->toPlainText();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opened and every byte went out. A short write counts as failure, so
    // QVERIFY catches a half-written fixture.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so a comparison with expected content
    // then fails instead of the test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder`, by its path relative to it.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    // Recurses into subfolders, so a file written to "sub/mine.csv" is listed too.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    // Relative names such as "sub/mine.csv" make the expected lists independent of the temporary
    // folder's location.
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // Sorted, so a comparison does not depend on the order the iterator visits entries.
    files.sort();
    return files;
}

// Where an existing-file test sends its export, and how.
enum class Target { Proposed, Browsed, BrowsedThenFormat, BrowsedBareName, TypedRelative };

} // namespace

// Registering Target lets QTest::addColumn<Target> and QFETCH in existingTargetAsks carry it as a
// data column.
Q_DECLARE_METATYPE(Target)

class tst_ExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tableFormOpensWithItsColumnsAndPath();
    void formatChoiceRenamesTheFile_data();
    void formatChoiceRenamesTheFile();
    void browseRemembersTheFolder();
    void browseCompletesABareName_data();
    void browseCompletesABareName();
    void optionsOfferOnlyWhatTheRunDoes();
    void columnChoices();
    void queryFormListsTheQuerysColumns();
    void nextWaitsBackDoesNot();
    void elapsedTime_data();
    void elapsedTime();
    void themeSwitchRestyles();
    void exportRunsToCloseAccepted();
    void editedCellIsTheTarget_data();
    void editedCellIsTheTarget();
    void existingTargetAsks_data();
    void existingTargetAsks();
    void earlyStops_data();
    void earlyStops();
    void failedColumnListingIsShown_data();
    void failedColumnListingIsShown();
    void cancelStopsTheExportNotTheDialog();
    void escapeAndCloseAskBeforeStopping_data();
    void escapeAndCloseAskBeforeStopping();
    void startWaitsForTheColumnList();
    void unwritableFileLeavesTheWizardUsable_data();
    void unwritableFileLeavesTheWizardUsable();
    void queryReadsAsInItsTab_data();
    void queryReadsAsInItsTab();
    void escapeWhileStartWaitsForTheTabsSession();

private:
    // Pages forward with Next (each turn takes its delay) up to page `index`.
    static bool goForwardTo(ExportDialog &dialog, int index);
    // The same to the last page, which then shows Start.
    static bool goToLastPage(ExportDialog &dialog);
    // Goes to the last page, presses Start and waits up to 60 s for success or any log text
    // containing "Error". It does not fail on an error itself, so callers read the log afterwards.
    void startAndWait(ExportDialog &dialog);

    // Shared connection for the table forms and for startWaitsForTheColumnList's blocking query;
    // it is connected once in initTestCase.
    DatabaseBridge m_bridge;
    // One scratch database for the whole run, holding the orders and paths tables that every test
    // reads.
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_folder; // fresh for each test: no target is left over
    // Remade in init, so each test starts from a fresh ScriptedPrompts whose answers and recorded
    // entries belong to that test alone.
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void tst_ExportDialog::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Test mode sends QStandardPaths' writable locations to test folders, so the settings and
    // files written here stay out of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(TestDatabase::connect(m_bridge));
    m_db = std::make_unique<ScratchDatabase>(u"exportwizard"_s);
    QVERIFY(m_db->isValid());
    // Three orders rows: one with a NULL customer and one whose customer holds double quotes, so
    // exports must quote and escape cells.
    QVERIFY(m_db->exec(
        uR"(CREATE TABLE orders (id INT PRIMARY KEY, customer VARCHAR(20), total DECIMAL(8,2));
INSERT INTO orders VALUES (1, 'Ann', 12.50), (2, NULL, 3.00), (3, 'Bo "B"', 0.10);)"_s));
    // Paths of one backslash and of two; a TIMESTAMP stored at 07:00 UTC.
    QVERIFY(m_db->exec(uR"(SET SESSION time_zone = '+00:00';
CREATE TABLE paths (id INT PRIMARY KEY, path VARCHAR(10), name VARCHAR(10), bin VARBINARY(4),
  ts TIMESTAMP NULL);
INSERT INTO paths VALUES (1, 'C:\\', 'a', NULL, '2024-01-01 07:00:00'),
  (2, 'C:\\\\', _utf8mb4 X'C3A9', NULL, NULL), (3, 'C:\\', 'b', NULL, NULL),
  (4, 'D:', 'c', X'00FF', NULL), (5, 'E:', 'd', NULL, NULL), (6, 'F:', 'f', NULL, NULL);)"_s));
}

void tst_ExportDialog::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_folder = std::make_unique<QTemporaryDir>();
    // The remembered export folder is the fresh temporary folder, so a table form proposes
    // "<folder>/orders.xlsx", as tableFormOpensWithItsColumnsAndPath checks.
    QSettings(u"Vadrel"_s, u"Vadrel"_s).setValue(u"lastExportFolder"_s, m_folder->path());
}

bool tst_ExportDialog::goForwardTo(ExportDialog &dialog, int index)
{
    auto *pages = dialog.findChild<QStackedWidget *>();
    QPushButton *next = button(dialog, u"Next  "_s);
    // When the current index is already at or past `index`, no click is made and the helper
    // returns true at once.
    while (pages->currentIndex() < index) {
        const int from = pages->currentIndex();
        next->click();
        // Each turn must advance by exactly one page and re-enable Next before the next click.
        // qWaitFor's default five-second limit bounds each turn, and a miss returns false.
        if (!QTest::qWaitFor(
                [&] { return pages->currentIndex() == from + 1 && next->isEnabled(); }))
            return false;
    }
    return true;
}

bool tst_ExportDialog::goToLastPage(ExportDialog &dialog)
{
    // Index 4 is the wizard's last page. Reaching it is not enough: Start must also be shown
    // there.
    return goForwardTo(dialog, 4) && !button(dialog, u"Start  "_s)->isHidden();
}

void tst_ExportDialog::startAndWait(ExportDialog &dialog)
{
    // A QVERIFY inside this helper returns only from the helper, so the caller goes on and its own
    // checks on the log then fail.
    QVERIFY(goToLastPage(dialog));
    button(dialog, u"Start  "_s)->click();
    // Stops waiting on either outcome, so the error runs end as soon as the error is logged
    // instead of after the full 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(logText(dialog).contains(u"Export completed successfully."_s) ||
                                 logText(dialog).contains(u"Error"_s),
                             60000);
}

void tst_ExportDialog::tableFormOpensWithItsColumnsAndPath()
{
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    QCOMPARE(dialog.windowTitle(), u"Export Wizard"_s);
    // The wizard opens at a fixed 600 by 420 size.
    QCOMPARE(dialog.size(), QSize(600, 420));
    // Proposed path = remembered folder + table name + ".xlsx", the format used while no format
    // has been chosen, with native separators.
    QCOMPARE(pathField(dialog)->text(),
             QDir::toNativeSeparators(m_folder->filePath(u"orders.xlsx"_s)));
    // The file page's cell mirrors the hidden path field from the start.
    QCOMPARE(dialog.findChild<QTableWidget *>()->item(0, 1)->text(), pathField(dialog)->text());
    // The columns arrive asynchronously, so QTRY polls. All three are ticked by default, in table
    // order.
    QTRY_COMPARE(checkedColumns(dialog), (QStringList{u"id"_s, u"customer"_s, u"total"_s}));
    // Back is disabled on the first page, since there is nothing before it.
    QVERIFY(!button(dialog, u"  Back"_s)->isEnabled());
}

void tst_ExportDialog::formatChoiceRenamesTheFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("renamed");

    QTest::newRow("csv") << u"orders.xlsx"_s << u".csv"_s << u"orders.csv"_s;
    QTest::newRow("json") << u"orders.xlsx"_s << u".json"_s << u"orders.json"_s;
    // The name keeps every part before its extension.
    QTest::newRow("dotted_name") << u"report.final.xlsx"_s << u".csv"_s << u"report.final.csv"_s;
}

void tst_ExportDialog::formatChoiceRenamesTheFile()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(QString, renamed);
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    // Writes the hidden field directly, bypassing the cell editor, to set the starting name for
    // the rename.
    pathField(dialog)->setText(QDir::toNativeSeparators(m_folder->filePath(path)));
    // Choosing the format rewrites the extension of whatever path the field holds.
    formatButton(dialog, extension)->click();
    QCOMPARE(pathField(dialog)->text(), QDir::toNativeSeparators(m_folder->filePath(renamed)));
}

void tst_ExportDialog::browseRemembersTheFolder()
{
    QTemporaryDir chosen;
    // One scripted answer: the save dialog "returns" mine.xlsx inside a folder other than the
    // remembered one.
    m_prompts->fileAnswers = {chosen.filePath(u"mine.xlsx"_s)};
    {
        ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
        // Browse before any format choice, so the filter offered is the Excel one, as the next
        // comparison checks.
        button(dialog, u"Browse..."_s)->click();
        // No format chosen yet: the file is a workbook.
        QCOMPARE(m_prompts->entries(u"getSaveFileName"_s),
                 QStringList{u"Save Export File|Excel Files (*.xlsx)"_s});
        // The save dialog starts at the proposed path without its extension: remembered folder +
        // table name.
        QCOMPARE(m_prompts->fileDirectories, QStringList{m_folder->filePath(u"orders"_s)});
        QCOMPARE(pathField(dialog)->text(),
                 QDir::toNativeSeparators(chosen.filePath(u"mine.xlsx"_s)));
    }
    // The first dialog went out of scope above. A new dialog proposes orders.xlsx inside the
    // folder that was browsed, so that choice was remembered across dialogs.
    ExportDialog next(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    QCOMPARE(pathField(next)->text(), QDir::toNativeSeparators(chosen.filePath(u"orders.xlsx"_s)));
    formatButton(next, u".csv"_s)->click();
    // An empty answer plays a cancelled save dialog, which must leave the field as the format
    // choice left it.
    m_prompts->fileAnswers = {QString()}; // cancelled: nothing changes
    button(next, u"Browse..."_s)->click();
    // The filter follows the format chosen on the radio buttons: CSV after ".csv" was clicked.
    QCOMPARE(m_prompts->entries(u"getSaveFileName"_s).last(),
             u"Save Export File|CSV Files (*.csv)"_s);
    // The save dialog now starts in the folder remembered from the earlier Browse.
    QCOMPARE(m_prompts->fileDirectories.last(), chosen.filePath(u"orders"_s));
    QCOMPARE(pathField(next)->text(), QDir::toNativeSeparators(chosen.filePath(u"orders.csv"_s)));
}

// A name chosen in the save dialog without an extension gets the chosen format's, as a format
// choice gives it; a name with another extension is kept as the user chose it.
void tst_ExportDialog::browseCompletesABareName_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");
    QTest::newRow("no_format_chosen") << QString() << u"mine"_s << u"mine.xlsx"_s;
    QTest::newRow("csv") << u".csv"_s << u"mine"_s << u"mine.csv"_s;
    QTest::newRow("json") << u".json"_s << u"mine"_s << u"mine.json"_s;
    QTest::newRow("trailing_dot") << u".csv"_s << u"mine."_s << u"mine.csv"_s;
    QTest::newRow("folder_with_dot") << u".csv"_s << u"v1.2/mine"_s << u"v1.2/mine.csv"_s;
    QTest::newRow("own_extension_kept") << u".csv"_s << u"report.txt"_s << u"report.txt"_s;
}

void tst_ExportDialog::browseCompletesABareName()
{
    QFETCH(QString, format);
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    // The "v1.2" folder exists so the folder_with_dot row can be written. A dot in a folder's name
    // must not count as the file's extension.
    QVERIFY(QDir(m_folder->path()).mkdir(u"v1.2"_s));
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.open();
    // Waiting for the columns keeps Start from having to wait for them, so only the naming is
    // under test.
    QTRY_COMPARE(columnList(dialog)->count(), 3);
    // An empty format means the "no_format_chosen" row, which keeps the workbook default.
    if (!format.isEmpty())
        formatButton(dialog, format)->click();
    m_prompts->fileAnswers = {m_folder->filePath(chosen)};
    button(dialog, u"Browse..."_s)->click();
    const QString path = QDir::toNativeSeparators(m_folder->filePath(target));
    QCOMPARE(pathField(dialog)->text(), path);
    // The visible cell must show the same completed path as the hidden field, e.g. "mine." with
    // ".csv" becomes ".../mine.csv" in both.
    QCOMPARE(fileCell(dialog)->text(), path);
    startAndWait(dialog);

    QVERIFY2(logText(dialog).contains(u"Export completed successfully."_s),
             qPrintable(logText(dialog)));
    // Compares a whole log line, so the target line must hold exactly the completed native path.
    QVERIFY(logText(dialog).split(u'\n').contains(u"Target File: "_s + path));
    // Only the completed name is written; no file appears under the bare name the save dialog
    // returned.
    QCOMPARE(filesIn(m_folder->path()), QStringList{target});
}

// The options the run does not carry out are shown in their places but cannot be ticked.
void tst_ExportDialog::optionsOfferOnlyWhatTheRunDoes()
{
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    for (const QString &text : {u"Append"_s, u"Continue on error"_s, u"Blank if zero"_s}) {
        QCheckBox *box = checkBox(dialog, text);
        // The option's text is passed as the failure message, so a failing row names which option
        // broke the rule.
        QVERIFY2(box && !box->isEnabled() && !box->isChecked(), qPrintable(text));
    }
    QCheckBox *titles = checkBox(dialog, u"Include column titles"_s);
    // Column titles are the one option shown here that may be changed, and it starts ticked.
    QVERIFY(titles->isEnabled() && titles->isChecked());
}

void tst_ExportDialog::columnChoices()
{
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    QTRY_COMPARE(columnList(dialog)->count(), 3);
    QCheckBox *allFields = checkBox(dialog, u"All fields"_s);

    button(dialog, u"Unselect All"_s)->click();
    QCOMPARE(checkedColumns(dialog), QStringList());
    QVERIFY(!allFields->isChecked());
    // Ticking an item by hand after Unselect All leaves All fields unticked.
    columnList(dialog)->item(1)->setCheckState(Qt::Checked);
    // Ticking All fields ticks every column, whatever was ticked before.
    allFields->click(); // checked: every column
    QCOMPARE(checkedColumns(dialog).size(), 3);
    columnList(dialog)->item(0)->setCheckState(Qt::Unchecked);
    // Unticking All fields does not untick the columns, so the one item cleared above stays
    // cleared.
    allFields->click(); // unchecked: the columns stay as they are
    QCOMPARE(checkedColumns(dialog), (QStringList{u"customer"_s, u"total"_s}));
    button(dialog, u"Select All"_s)->click();
    QCOMPARE(checkedColumns(dialog).size(), 3);
    // Select All also ticks All fields, keeping the two in step.
    QVERIFY(allFields->isChecked());
}

void tst_ExportDialog::queryFormListsTheQuerysColumns()
{
    // The trailing " ;" must not disturb the column listing. The alias "number" is listed, not the
    // underlying column id.
    ExportDialog dialog(&m_bridge, u"SELECT total, id AS number FROM orders ;"_s, m_db->name(),
                        ranIn(m_bridge), nullptr);
    QCOMPARE(dialog.windowTitle(), u"Export Wizard - Query"_s);
    // A query has no table name, so the proposed file is "Custom Query" in the remembered folder.
    QCOMPARE(pathField(dialog)->text(),
             QDir::toNativeSeparators(m_folder->filePath(u"Custom Query.xlsx"_s)));
    // Columns come back in the query's select order: total before number.
    QTRY_COMPARE(checkedColumns(dialog), (QStringList{u"total"_s, u"number"_s}));
}

void tst_ExportDialog::nextWaitsBackDoesNot()
{
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    auto *pages = dialog.findChild<QStackedWidget *>();
    QPushButton *next = button(dialog, u"Next  "_s);
    QPushButton *back = button(dialog, u"  Back"_s);
    next->click();
    // Right after the click, Next is disabled and the page has not changed, so the turn is delayed
    // and not instant.
    QVERIFY(!next->isEnabled()); // turning, with the spinner
    QCOMPARE(pages->currentIndex(), 0);
    QTRY_COMPARE(pages->currentIndex(), 1);
    // Once the turn is done, both Next and Back are usable on the second page.
    QVERIFY(next->isEnabled());
    QVERIFY(back->isEnabled());

    QVERIFY(goToLastPage(dialog));
    QVERIFY(next->isHidden());
    QVERIFY(!button(dialog, u"Start  "_s)->isHidden());
    // Back has no delay: the index is compared at once, without QTRY.
    back->click();
    QCOMPARE(pages->currentIndex(), 3);
    QVERIFY(!next->isHidden());
    // Leaving the last page hides Start again and shows Next.
    QVERIFY(button(dialog, u"Start  "_s)->isHidden());
}

void tst_ExportDialog::elapsedTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << u"Time: 00:00.0"_s;
    // 65500 ms is 1 minute and 5.5 s, giving "01:05.5". Tenths come from the remaining
    // milliseconds.
    QTest::newRow("one_minute_five_and_a_half") << qint64(65500) << u"Time: 01:05.5"_s;
    // 75 minutes stay "75:00.0": minutes are not carried into hours.
    QTest::newRow("minutes_not_wrapped") << qint64(75 * 60000) << u"Time: 75:00.0"_s;
}

void tst_ExportDialog::elapsedTime()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    // elapsedTimeText is static, so no dialog or database is needed for these rows.
    QCOMPARE(ExportDialog::elapsedTimeText(ms), text);
}

void tst_ExportDialog::themeSwitchRestyles()
{
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(true);
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.show();
    // The dialog must be shown and exposed before the footer can be grabbed with the theme's real
    // styling.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *footer = dialog.findChild<QFrame *>(u"exportWizardFooter"_s);
    // The line along the footer's top, which the dialog around it does not draw.
    const auto footerLine = [footer] {
        // Pixel (5, 0) lies on the footer's top row, where its top line is drawn.
        return footer->grab().toImage().pixelColor(5, 0);
    };
    // The footer line uses the control color of the current theme. In the dark theme it matches
    // bgControl.
    QCOMPARE(footerLine(), QColor(QString(AppTheme::bgControl)));
    const QString darkSheet = dialog.styleSheet();
    theme->setIsDark(false);
    // Switching the shared theme while the dialog is open must replace its style sheet, not keep
    // the dark one.
    QVERIFY(dialog.styleSheet() != darkSheet);
    QVERIFY(dialog.styleSheet().contains(QString(AppTheme::bgSurface)));
    // The footer line is restyled too and stays on the control color, now the light theme's.
    QCOMPARE(footerLine(), QColor(QString(AppTheme::bgControl)));
    // ThemeManager is a shared instance, so the dark theme is set back for the tests that follow.
    theme->setIsDark(true);
}

void tst_ExportDialog::exportRunsToCloseAccepted()
{
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.open();
    QTRY_COMPARE(columnList(dialog)->count(), 3);
    formatButton(dialog, u".csv"_s)->click();
    // The radio click just above renamed the proposed orders.xlsx to this CSV path.
    const QString path = m_folder->filePath(u"orders.csv"_s);
    startAndWait(dialog);

    const QStringList log = logText(dialog).split(u'\n');
    // The first five log lines are fixed, in this order; the target is logged with native
    // separators.
    QCOMPARE(log.mid(0, 5),
             (QStringList{u"Starting export (Streaming Mode)..."_s, u"Source Table: orders"_s,
                          u"Target File: "_s + QDir::toNativeSeparators(path),
                          u"Export completed successfully."_s, u"Total rows exported: 3"_s}));
    // The sixth line carries the run's duration, which varies, so only its frame is checked.
    QVERIFY(log.value(5).startsWith(u"Time elapsed: "_s) && log.value(5).endsWith(u" s"_s));
    QPushButton *start = button(dialog, u" Finished  "_s);
    // After success the Start button is relabelled " Finished  " and disabled, so the same wizard
    // cannot run twice.
    QVERIFY(start && !start->isEnabled());
    QPushButton *close = button(dialog, u"Close"_s);
    QVERIFY(close && close->isEnabled());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The separator follows the platform's list separator, read through the same helper the test
    // uses.
    const QByteArray separator(1, defaultCsvListSeparator().toLatin1());
    // The CSV opens with the UTF-8 byte order mark, a "sep=" line naming the separator, CRLF, then
    // quoted column titles.
    QVERIFY(file.readAll().startsWith(QByteArray("\xEF\xBB\xBFsep=" + separator + "\r\n\"id\"")));
    close->click();
    // Close after success ends the dialog as accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// What the file page's cell shows is the file the run writes: typed there, then renamed by a
// later format choice. A name typed without a folder is taken in the proposed folder, and the
// cell and the log show the whole path. The proposed file is not touched.
void tst_ExportDialog::editedCellIsTheTarget_data()
{
    QTest::addColumn<QString>("typed");
    // With absolute true the whole path inside the test folder is typed; with false only the
    // relative text is typed.
    QTest::addColumn<bool>("absolute"); // typed inside the test's folder with its whole path
    QTest::addColumn<bool>("csvAfterEdit");
    QTest::addColumn<QString>("written");
    QTest::newRow("typed") << u"typed.csv"_s << true << false << u"typed.csv"_s;
    QTest::newRow("format_after_edit") << u"typed.xlsx"_s << true << true << u"typed.csv"_s;
    QTest::newRow("relative_name") << u"mine.csv"_s << false << false << u"mine.csv"_s;
    QTest::newRow("relative_in_subfolder")
        << u"sub/mine.csv"_s << false << false << u"sub/mine.csv"_s;
    QTest::newRow("relative_then_format") << u"mine.xlsx"_s << false << true << u"mine.csv"_s;
    // "sub/../mine.csv" is cleaned to "<folder>/mine.csv", so the cell, the log and the written
    // file all lose the "sub/.." part.
    QTest::newRow("relative_dot_dot") << u"sub/../mine.csv"_s << false << false << u"mine.csv"_s;
}

void tst_ExportDialog::editedCellIsTheTarget()
{
    QFETCH(QString, typed);
    QFETCH(bool, absolute);
    QFETCH(bool, csvAfterEdit);
    QFETCH(QString, written);
    // "sub" must exist for the rows that write into it or pass through it.
    QVERIFY(QDir(m_folder->path()).mkdir(u"sub"_s));
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Rows without a later format choice pick CSV first, so the typed name is what gets written.
    if (!csvAfterEdit)
        formatButton(dialog, u".csv"_s)->click();
    // Page 1 is the file page, which must be showing for the cell to be edited.
    QVERIFY(goForwardTo(dialog, 1));
    QVERIFY(typeIntoFileCell(
        dialog, QDir::toNativeSeparators(absolute ? m_folder->filePath(typed) : typed)));
    // The format is chosen after the edit, so it must rename the typed name: "typed.xlsx" becomes
    // "typed.csv".
    if (csvAfterEdit)
        formatButton(dialog, u".csv"_s)->click();
    const QString target = QDir::toNativeSeparators(m_folder->filePath(written));
    // The cell shows the full native path even when only a relative name was typed.
    QCOMPARE(fileCell(dialog)->text(), target);
    startAndWait(dialog);

    QVERIFY2(logText(dialog).contains(u"Export completed successfully."_s),
             qPrintable(logText(dialog)));
    QVERIFY(logText(dialog).split(u'\n').contains(u"Target File: "_s + target));
    QVERIFY(readFile(m_folder->filePath(written)).startsWith("\xEF\xBB\xBFsep="));
    // Exactly one file exists, so the proposed orders.csv was never created.
    QCOMPARE(filesIn(m_folder->path()), QStringList{written});
}

// Start asks before it replaces a file the user has not chosen in Browse's save dialog, which
// asks by itself; No leaves the file and the wizard as they were.
void tst_ExportDialog::existingTargetAsks_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("no_keeps_the_file") << Target::Proposed << QMessageBox::No << true << false;
    QTest::newRow("yes_replaces_it") << Target::Proposed << QMessageBox::Yes << true << true;
    QTest::newRow("browsed_asks_no_more")
        << Target::Browsed << QMessageBox::NoButton << false << true;
    // The format choice makes it another file than the one the save dialog asked about.
    QTest::newRow("format_after_browse_asks")
        << Target::BrowsedThenFormat << QMessageBox::No << true << false;
    // The save dialog asked about the name without its extension, not about the file written.
    QTest::newRow("browsed_bare_name_asks")
        << Target::BrowsedBareName << QMessageBox::No << true << false;
    // Asked about the file in the proposed folder, by its whole path.
    QTest::newRow("typed_relative_asks")
        << Target::TypedRelative << QMessageBox::No << true << false;
}

void tst_ExportDialog::existingTargetAsks()
{
    QFETCH(Target, target);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asks);
    QFETCH(bool, replaced);
    // The Proposed row collides with orders.csv; every other row collides with chosen.csv.
    const QString path =
        m_folder->filePath(target == Target::Proposed ? u"orders.csv"_s : u"chosen.csv"_s);
    const QByteArray mine = "the user's own file\n";
    QVERIFY(writeFile(path, mine));
    // chosen.xlsx exists in every row, so the BrowsedThenFormat row can pick it and the final
    // checks can show it was left alone.
    QVERIFY(writeFile(m_folder->filePath(u"chosen.xlsx"_s), mine));
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.open();
    QTRY_COMPARE(columnList(dialog)->count(), 3);
    // BrowsedThenFormat picks chosen.xlsx first and only then chooses CSV; all other rows choose
    // CSV first.
    if (target != Target::BrowsedThenFormat)
        formatButton(dialog, u".csv"_s)->click();
    switch (target) {
    case Target::Proposed:
        break;
    case Target::Browsed:
        m_prompts->fileAnswers = {path};
        button(dialog, u"Browse..."_s)->click();
        break;
    case Target::BrowsedThenFormat:
        m_prompts->fileAnswers = {m_folder->filePath(u"chosen.xlsx"_s)};
        button(dialog, u"Browse..."_s)->click();
        formatButton(dialog, u".csv"_s)->click();
        break;
    case Target::BrowsedBareName:
        // With CSV chosen, the bare "chosen" from the save dialog becomes chosen.csv, a name that
        // dialog never asked about.
        m_prompts->fileAnswers = {m_folder->filePath(u"chosen"_s)};
        button(dialog, u"Browse..."_s)->click();
        break;
    case Target::TypedRelative:
        // Editing the cell needs a shown, exposed dialog, since typeIntoFileCell drives real mouse
        // and key events.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(goForwardTo(dialog, 1));
        // A bare relative name typed into the cell is resolved against the proposed folder, giving
        // the same chosen.csv path.
        QVERIFY(typeIntoFileCell(dialog, u"chosen.csv"_s));
        break;
    }
    // Every row ends with the same kind of target, so the question's text below depends only on
    // the path.
    QCOMPARE(pathField(dialog)->text(), QDir::toNativeSeparators(path));
    // Only one answer is scripted. The Browsed row's NoButton is never used, because no question
    // is expected there.
    m_prompts->questionAnswers = {answer};
    QVERIFY(goToLastPage(dialog));
    button(dialog, u"Start  "_s)->click();

    const QStringList question = {
        u"Replace File|'%1' already exists.\nDo you want to replace it?"_s.arg(
            QDir::toNativeSeparators(path))};
    // The question names the file by its native full path, and it is asked exactly once, or not at
    // all when the save dialog already asked.
    QCOMPARE(m_prompts->entries(u"question"_s), asks ? question : QStringList());
    if (replaced) {
        QTRY_VERIFY_WITH_TIMEOUT(logText(dialog).contains(u"Export completed successfully."_s),
                                 60000);
        QVERIFY(readFile(path).startsWith("\xEF\xBB\xBFsep="));
        return;
    }
    // Answering No leaves both user files byte for byte as written above.
    QCOMPARE(readFile(path), mine);
    QCOMPARE(readFile(m_folder->filePath(u"chosen.xlsx"_s)), mine);
    QCOMPARE(logText(dialog), QString());
    // No JobHandle child exists, so no job was started after the No.
    QVERIFY(!dialog.findChild<JobHandle *>());
    // The wizard stays on the last page, ready for another Start.
    QCOMPARE(dialog.findChild<QStackedWidget *>()->currentIndex(), 4);
    // Start looks as it did before it was pressed.
    QPushButton *start = button(dialog, u"Start  "_s);
    QVERIFY(start && start->isEnabled() && start->isVisible());
    QVERIFY(button(dialog, u"  Back"_s)->isEnabled());
    QVERIFY(button(dialog, u"Cancel"_s)->isEnabled());
    // The spinner and the clock stand still, and no time is shown.
    for (const QTimer *timer : dialog.findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        QVERIFY(!timer->isActive());
    // The elapsed-time label stays hidden, since no run began.
    QVERIFY(dialog.findChild<QLabel *>(u"exportWizardTime"_s)->isHidden());
}

// The run stops before it begins and says why; the user may go back and start again.
void tst_ExportDialog::earlyStops_data()
{
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("backEnabled");
    QTest::newRow("no_path") << u"path"_s << u"Error: No file path selected."_s << true;
    QTest::newRow("emptied_cell") << u"cell"_s << u"Error: No file path selected."_s << true;
    QTest::newRow("no_column") << u"columns"_s << u"Error: No columns selected."_s << true;
}

void tst_ExportDialog::earlyStops()
{
    QFETCH(QString, emptied);
    QFETCH(QString, error);
    QFETCH(bool, backEnabled);
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    QTRY_COMPARE(columnList(dialog)->count(), 3);
    if (emptied == u"path"_s)
        pathField(dialog)->clear();
    else if (emptied == u"cell"_s)
        fileCell(dialog)->setText(QString()); // as the cell's editor commits an empty text
    else
        button(dialog, u"Unselect All"_s)->click();
    // The wizard still pages to the end with nothing to export; the check happens only at Start.
    QVERIFY(goToLastPage(dialog));
    button(dialog, u"Start  "_s)->click();

    // The error is the last thing logged, so nothing was attempted after it.
    QVERIFY(logText(dialog).endsWith(error));
    // Matched as "Start" with no padding: after an early stop the button carries that label, not
    // the initial "Start  ".
    QPushButton *start = button(dialog, u"Start"_s);
    QVERIFY(start && start->isEnabled());
    QVERIFY(button(dialog, u"Cancel"_s)->isEnabled());
    QCOMPARE(button(dialog, u"  Back"_s)->isEnabled(), backEnabled);
    // The proposed workbook must not exist after the early stop.
    QVERIFY(!QFile::exists(m_folder->filePath(u"orders.xlsx"_s)));
    button(dialog, u"Cancel"_s)->click();
    // Cancel after an early stop rejects the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// A column list the server refused is said in the log as soon as it fails, and Start stops on
// it instead of blaming the user for choosing no column.
void tst_ExportDialog::failedColumnListingIsShown_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("serverSays");
    QTest::newRow("dropped_table") << QString() << u"doesn't exist"_s;
    QTest::newRow("broken_query") << u"SELECT nothing FROM orders"_s << u"Unknown column"_s;
}

void tst_ExportDialog::failedColumnListingIsShown()
{
    QFETCH(QString, query);
    QFETCH(QString, serverSays);
    // The table is created and dropped before the dialog opens, so "doomed" names a table that
    // does not exist.
    QVERIFY(m_db->exec(u"CREATE TABLE doomed (id INT)"_s));
    QVERIFY(m_db->exec(u"DROP TABLE doomed"_s));
    // An empty query selects the table form on the dropped table; otherwise the query form runs
    // the broken query.
    std::unique_ptr<ExportDialog> dialog =
        query.isEmpty()
            ? std::make_unique<ExportDialog>(m_db->name(), u"doomed"_s, &m_bridge, nullptr)
            : std::make_unique<ExportDialog>(&m_bridge, query, m_db->name(), ranIn(m_bridge),
                                             nullptr);
    const QString failure = u"Error: Failed to read the columns: "_s;
    // The failure reaches the log without any user action, as soon as the listing comes back.
    QTRY_VERIFY_WITH_TIMEOUT(logText(*dialog).contains(failure), 20000);
    QVERIFY2(logText(*dialog).contains(serverSays), qPrintable(logText(*dialog)));
    // No columns are listed after the failure.
    QCOMPARE(columnList(*dialog)->count(), 0);

    QVERIFY(goToLastPage(*dialog));
    button(*dialog, u"Start  "_s)->click();
    const QString log = logText(*dialog);
    // After Start, the last log line repeats the listing failure instead of reporting that no
    // columns were chosen.
    QVERIFY2(log.section(u'\n', -1).startsWith(failure), qPrintable(log));
    QVERIFY(!log.contains(u"No columns selected"_s));
    QVERIFY(button(*dialog, u"Start"_s)->isEnabled());
    QVERIFY(!QFile::exists(m_folder->filePath(u"doomed.xlsx"_s)));
}

// Stopping the export (Escape answered Yes) leaves the dialog, with no file written; closing it
// then rejects.
void tst_ExportDialog::cancelStopsTheExportNotTheDialog()
{
    ExportDialog dialog(&m_bridge,
                        u"SELECT seq, IF(seq = 3000, SLEEP(60), 0) AS s FROM seq_1_to_10000"_s,
                        m_db->name(), ranIn(m_bridge), nullptr);
    dialog.open();
    QTRY_COMPARE(columnList(dialog)->count(), 2);
    QVERIFY(goToLastPage(dialog));
    button(dialog, u"Start  "_s)->click();
    // The button reads "Exporting..." or "Counting..." while running; either one shows that the
    // run is under way.
    QTRY_VERIFY(button(dialog, u"Exporting..."_s) || button(dialog, u"Counting..."_s));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    // reject() is what Escape and the window's close control call; the Yes scripted above answers
    // its stop question.
    dialog.reject(); // Escape or the window's close control, answered Yes
    // Stopping the export does not close the dialog.
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(logText(dialog).contains(u"Export cancelled: no file was written."_s),
                             30000);
    // Exactly one stop question was asked, in the form the shared stop-gesture helper expects.
    QCOMPARE(m_prompts->entries(u"warningQuestion"_s), QStringList{stopQuestionEntry(u"Export"_s)});
    QVERIFY(!QFile::exists(m_folder->filePath(u"Custom Query.xlsx"_s)));
    // Start is usable again after the cancel, under its "Start  " label.
    QVERIFY(button(dialog, u"Start  "_s)->isEnabled());
    button(dialog, u"Cancel"_s)->click();
    // The dialog's own Cancel, with no run going, hides it and rejects.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void tst_ExportDialog::escapeAndCloseAskBeforeStopping_data()
{
    // The rows, each with a gesture and whether it stops the run, come from the shared
    // stop-gesture helper.
    addStopGestureRows();
}

// The dialog's Escape and close control ask before they stop its export, its Cancel does not;
// the export waits for a thread of the held job runner meanwhile.
void tst_ExportDialog::escapeAndCloseAskBeforeStopping()
{
    QFETCH(StopGesture, gesture);
    QFETCH(bool, stops);
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.show();
    QTRY_COMPARE(columnList(dialog)->count(), 3);
    QVERIFY(goToLastPage(dialog));
    // While the blockade lives, the job runner is held, so the export cannot start and stays
    // waiting during the gesture.
    JobRunnerBlockade blockade;
    QPushButton *start = button(dialog, u"Start  "_s);
    start->click();
    // The helper performs the gesture on the dialog, its job and its Cancel button, and checks the
    // prompt for each gesture.
    checkStopGesture(gesture, stops, &dialog, dialog.findChild<JobHandle *>(),
                     button(dialog, u"Cancel"_s));
    // Stops here if the helper failed, so the checks below do not run on a dialog left in an
    // unknown state.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(logText(dialog).contains(u"Export cancelled: no file was written."_s), stops);
    // Start comes back only when the gesture stopped the run.
    QCOMPARE(start->isEnabled(), stops);
    QVERIFY(!QFile::exists(m_folder->filePath(u"orders.xlsx"_s)));
}

// Start pressed while the column list is still on its way waits for it and then exports them.
// A file to replace is asked about at Start, once.
void tst_ExportDialog::startWaitsForTheColumnList()
{
    // A file already sits at the target, so Start must ask to replace it; the scripted Yes lets
    // the run go ahead.
    QVERIFY(writeFile(m_folder->filePath(u"orders.csv"_s), "the user's own file\n"));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    // The column listing queues behind this statement on the same connection.
    QFuture<QueryResult> busy = m_bridge.executeNativeQuery(u"SELECT SLEEP(8)"_s);
    // Also when a check fails: the next test needs the connection.
    const auto waitForBusy = qScopeGuard([&busy] { busy.waitForFinished(); });
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.open();
    formatButton(dialog, u".csv"_s)->click();
    QVERIFY(goToLastPage(dialog));
    // The listing is still queued behind SLEEP(8), so the last page is reached with no columns
    // listed.
    QCOMPARE(columnList(dialog)->count(), 0);
    button(dialog, u"Start  "_s)->click();
    // The replace question is asked at the click itself, before the columns have arrived.
    QCOMPARE(m_prompts->entries(u"question"_s).size(), 1);
    // Waiting for the columns logs no error; the missing columns are not read as a user choice.
    QVERIFY(!logText(dialog).contains(u"Error"_s));
    QTRY_VERIFY_WITH_TIMEOUT(logText(dialog).contains(u"Export completed successfully."_s) ||
                                 logText(dialog).contains(u"Error"_s),
                             60000);
    QVERIFY2(logText(dialog).contains(u"Total rows exported: 3"_s), qPrintable(logText(dialog)));
    QVERIFY(readFile(m_folder->filePath(u"orders.csv"_s)).contains("\"id\""));
    // Still one question after the run: the file was not asked about a second time once the
    // columns came.
    QCOMPARE(m_prompts->entries(u"question"_s).size(), 1);
}

// A file that cannot be written stops the run before anything is sent; the user can go back,
// choose another file and start again.
void tst_ExportDialog::unwritableFileLeavesTheWizardUsable_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("csv") << u".csv"_s;
    QTest::newRow("json") << u".json"_s;
    QTest::newRow("xlsx") << u".xlsx"_s;
}

void tst_ExportDialog::unwritableFileLeavesTheWizardUsable()
{
    QFETCH(QString, extension);
    // The remembered folder is a "gone" subfolder that does not exist, so the proposed file cannot
    // be opened for writing.
    QSettings(u"Vadrel"_s, u"Vadrel"_s)
        .setValue(u"lastExportFolder"_s, m_folder->filePath(u"gone"_s));
    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.open();
    QTRY_COMPARE(columnList(dialog)->count(), 3);
    // Every format is checked, since each one opens its file on its own.
    formatButton(dialog, extension)->click();
    startAndWait(dialog);
    QVERIFY2(logText(dialog).contains(u"Cannot open file for writing."_s),
             qPrintable(logText(dialog)));
    QPushButton *start = button(dialog, u"Start  "_s);
    QVERIFY(start && start->isEnabled());
    QVERIFY(button(dialog, u"  Back"_s)->isEnabled());
    QVERIFY(button(dialog, u"Cancel"_s)->isEnabled());

    // Another file, and the same wizard exports.
    pathField(dialog)->setText(
        QDir::toNativeSeparators(m_folder->filePath(u"again"_s + extension)));
    // The same Start button, pressed again on the same wizard, now exports.
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(logText(dialog).contains(u"Export completed successfully."_s), 60000);
    QVERIFY(QFile::exists(m_folder->filePath(u"again"_s + extension)));
}

// The export of a query writes what the same text gives in its tab's session: the tab's
// sql_mode, time zone and user variables go along; a temporary table of the tab, which the
// export's own connection cannot see, stops the run before any file is written.
void tst_ExportDialog::queryReadsAsInItsTab_data()
{
    QTest::addColumn<QString>("setUp"); // in the tab's session
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("lines"); // of the file, titles first, "," between cells
    QTest::addColumn<QString>("error");

    // Appends NO_BACKSLASH_ESCAPES to the tab's sql_mode, so inside literals a backslash is an
    // ordinary character.
    const QString noBackslashEscapes =
        u"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"_s;
    // In this mode 'C:\\' is two backslashes, so only row 2, stored with two, is excluded. Rows 1
    // and 3 keep their single backslash, and the literal 'C:\\dir' stays as written.
    QTest::newRow("no_backslash_escapes")
        << noBackslashEscapes
        << uR"(SELECT id, path, 'C:\\dir' AS lit FROM paths WHERE path <> 'C:\\')"_s
        << QStringList{uR"("id","path","lit")"_s,   uR"("1","C:\","C:\\dir")"_s,
                       uR"("3","C:\","C:\\dir")"_s, uR"("4","D:","C:\\dir")"_s,
                       uR"("5","E:","C:\\dir")"_s,  uR"("6","F:","C:\\dir")"_s}
        << QString();
    // 'C:\' is a complete one-backslash literal only in this mode, so it matches rows 1 and 3.
    QTest::newRow("no_backslash_escapes_lone_backslash")
        << noBackslashEscapes << uR"(SELECT id FROM paths WHERE path = 'C:\')"_s
        << QStringList{u"\"id\""_s, u"\"1\""_s, u"\"3\""_s} << QString();
    // @v = 4 in the tab's session gives id > 4, so rows 5 and 6.
    QTest::newRow("integer_variable")
        << u"SET @v = 4"_s << u"SELECT id FROM paths WHERE id > @v"_s
        << QStringList{u"\"id\""_s, u"\"5\""_s, u"\"6\""_s} << QString();
    // The decimal 4.50 keeps its scale: it prints as "4.50", and id > 4.50 keeps rows 5 and 6.
    QTest::newRow("decimal_variable")
        << u"SET @v = 4.50"_s << u"SELECT id, @v AS v FROM paths WHERE id > @v"_s
        << QStringList{u"\"id\",\"v\""_s, u"\"5\",\"4.50\""_s, u"\"6\",\"4.50\""_s} << QString();
    QTest::newRow("latin1_variable")
        << u"SET @v = CONVERT(_utf8mb4 X'C3A9' USING latin1)"_s
        << u"SELECT id, @v AS v, CHARSET(@v) AS cs FROM paths WHERE name = @v"_s
        << QStringList{u"\"id\",\"v\",\"cs\""_s, u"\"2\",\"\u00e9\",\"latin1\""_s} << QString();
    // A binary value in a variable must still match the VARBINARY column, which here is row 4.
    QTest::newRow("binary_variable")
        << u"SET @v = X'00FF'"_s << u"SELECT id, HEX(@v) AS h FROM paths WHERE bin = @v"_s
        << QStringList{u"\"id\",\"h\""_s, u"\"4\",\"00FF\""_s} << QString();
    // A NULL variable makes "@v IS NULL" true, so only the id < 3 filter applies: rows 1 and 2.
    QTest::newRow("null_variable")
        << u"SET @v = NULL"_s << u"SELECT id FROM paths WHERE @v IS NULL AND id < 3"_s
        << QStringList{u"\"id\""_s, u"\"1\""_s, u"\"2\""_s} << QString();
    // The TIMESTAMP stored at 07:00 UTC reads as 12:00 in the tab's +05:00 time zone.
    QTest::newRow("time_zone") << u"SET SESSION time_zone = '+05:00'"_s
                               << u"SELECT ts FROM paths WHERE id = 1"_s
                               << QStringList{u"\"ts\""_s, u"\"2024-01-01 12:00:00\""_s}
                               << QString();
    // 2024-02-03 is a Saturday, so the de_DE names give "Samstag Februar". div_precision_increment
    // 8 gives 1/3 = 0.33333333, and group_concat_max_len 12 cuts the list to "row1-row2-ro".
    QTest::newRow("session_settings")
        << u"SET SESSION lc_time_names = 'de_DE', div_precision_increment = 8, "
           "group_concat_max_len = 12"_s
        << u"SELECT DATE_FORMAT('2024-02-03', '%W %M') AS d, 1/3 AS q, (SELECT "
           "GROUP_CONCAT(CONCAT('row', id) ORDER BY id SEPARATOR '-') FROM paths) AS g"_s
        << QStringList{u"\"d\",\"q\",\"g\""_s,
                       u"\"Samstag Februar\",\"0.33333333\",\"row1-row2-ro\""_s}
        << QString();
    QTest::newRow("temporary_table")
        << u"CREATE TEMPORARY TABLE scratch (id INT)"_s << u"SELECT id FROM scratch"_s
        << QStringList() << u"Error: `scratch` is a temporary table of the query tab's session"_s;
    // The temporary table shadows the base table "paths" and is named only inside the { OJ ... }
    // escape; it must still be found there.
    QTest::newRow("temporary_table_in_an_oj_escape")
        << u"CREATE TEMPORARY TABLE paths AS SELECT id, CONCAT('TEMP ', name) AS name FROM paths"_s
        << u"SELECT a.* FROM { OJ paths a LEFT OUTER JOIN orders o ON 1=0 }"_s << QStringList()
        << u"Error: `paths` is a temporary table of the query tab's session"_s;
    // A temporary table with the same name as a base table is reported even though the export's
    // connection would read the base table.
    QTest::newRow("temporary_table_over_a_base_table")
        << u"CREATE TEMPORARY TABLE paths (id INT)"_s << u"SELECT id FROM paths"_s << QStringList()
        << u"Error: `paths` is a temporary table of the query tab's session"_s;
    // No set-up: the tab's session holds nothing special.
    QTest::newRow("plain_query") << QString() << u"SELECT id FROM paths WHERE id < 3"_s
                                 << QStringList{u"\"id\""_s, u"\"1\""_s, u"\"2\""_s} << QString();
}

void tst_ExportDialog::queryReadsAsInItsTab()
{
    QFETCH(QString, setUp);
    QFETCH(QString, query);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    // A second connection plays the tab's connection, kept apart from m_bridge.
    DatabaseBridge tab; // the tab's connection, its session set up as the user did there
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    // The set-up runs in the tab's session before the dialog reads it; an empty set-up runs
    // nothing.
    QVERIFY(setUp.isEmpty() || tab.executeNativeQuerySync(setUp).ok());
    ExportDialog dialog(&tab, query, m_db->name(), ranIn(tab), nullptr);
    dialog.open();
    // The query's columns must be listed before the format choice and Start.
    QTRY_VERIFY(columnList(dialog)->count() > 0);
    formatButton(dialog, u".csv"_s)->click();
    startAndWait(dialog);
    const QString log = logText(dialog);
    const QString path = m_folder->filePath(u"Custom Query.csv"_s);
    if (!error.isEmpty()) {
        // An error row must end the log with that message and leave no file behind.
        QVERIFY2(log.section(u'\n', -1).startsWith(error), qPrintable(log));
        QVERIFY(!QFile::exists(path));
        QVERIFY(button(dialog, u"Start"_s)->isEnabled());
        return;
    }
    QVERIFY2(log.contains(u"Export completed successfully."_s), qPrintable(log));
    const QString separator = defaultCsvListSeparator();
    // The whole file is compared: BOM, the "sep=" line, then each expected line with every ","
    // turned into the platform separator, all lines ending in CRLF. Expected cells therefore hold
    // no commas of their own.
    QCOMPARE(readFile(path),
             "\xEF\xBB\xBF"_ba + (u"sep="_s + separator + u"\r\n"_s +
                                  lines.join(u"\r\n"_s).replace(u","_s, separator) + u"\r\n"_s)
                                     .toUtf8());
}

// The tab's session is read behind the tab's own statement; Escape meanwhile stops the run
// before it began, and the read that comes back later starts nothing: the next Start exports
// once.
void tst_ExportDialog::escapeWhileStartWaitsForTheTabsSession()
{
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    ExportDialog dialog(&tab, u"SELECT id FROM paths WHERE id < 3"_s, m_db->name(), ranIn(tab),
                        nullptr);
    dialog.open();
    QTRY_COMPARE(columnList(dialog)->count(), 1);
    formatButton(dialog, u".csv"_s)->click();
    QVERIFY(goToLastPage(dialog));
    // This statement occupies the tab's connection, so the read of the tab's session queues behind
    // it for about 3 s.
    QFuture<QueryResult> busy = tab.executeNativeQuery(u"SELECT SLEEP(3)"_s);
    const auto waitForBusy = qScopeGuard([&busy] { busy.waitForFinished(); });
    button(dialog, u"Start  "_s)->click();
    // Escape right after Start, while the session read is still waiting.
    dialog.reject();
    // The cancel is logged at once, without waiting for the session read.
    QVERIFY(logText(dialog).endsWith(u"Export cancelled: no file was written."_s));
    QVERIFY(dialog.isVisible());
    // No job exists: the run was stopped before it began.
    QVERIFY(!dialog.findChild<JobHandle *>());

    // The second Start, under its "Start" label. When the late session read returns it must not
    // start a second run.
    button(dialog, u"Start"_s)->click();
    // The Close button appears once the run finishes.
    QTRY_VERIFY_WITH_TIMEOUT(button(dialog, u"Close"_s), 60000);
    // One success line shows that the late session read started no run of its own.
    QCOMPARE(logText(dialog).count(u"Export completed successfully."_s), 1);
    // Four CRLFs: the "sep=" line, the title line and rows 1 and 2.
    QCOMPARE(readFile(m_folder->filePath(u"Custom Query.csv"_s)).count("\r\n"), 1 + 1 + 2);
}

QTEST_MAIN(tst_ExportDialog)
#include "tst_ExportDialog.moc"
