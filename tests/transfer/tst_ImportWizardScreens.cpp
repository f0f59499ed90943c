// Screenshots of every step of the import wizard in both themes, for review by eye. Writes
// PNGs to VADREL_SCREENSHOT_DIR.
#include "ImportFixtures.h"
#include "ScreenshotFolder.h"

#include "ImportMappingTable.h"
#include "ImportWizard.h"

#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;
using namespace ImportFixtures;

class tst_ImportWizardScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyStep();
    void cleanupTestCase();

private:
    void shoot(ImportWizard &wizard, const QString &name);
    void next(ImportWizard &wizard);

    // The folder is created in initTestCase, before any shot is saved there.
    QString m_folder = screenshotFolder();
    // The file-name suffix, either "dark" or "light". It is set at the top of each theme pass in
    // everyStep, and shoot reads it.
    QString m_theme;
};

void tst_ImportWizardScreens::initTestCase()
{
    // Test mode points the standard paths at test locations, so the wizard never reads or writes
    // the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(QDir().mkpath(m_folder));
}

void tst_ImportWizardScreens::cleanupTestCase()
{
    // The loop ends on the light theme, so dark is put back for whatever runs afterwards.
    ThemeManager::instance()->setIsDark(true);
}

void tst_ImportWizardScreens::shoot(ImportWizard &wizard, const QString &name)
{
    // Waiting until the window is exposed makes grab capture a painted window, not a blank one.
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // For example, name "1-source" in the dark pass gives import-1-source-dark.png.
    QVERIFY(wizard.grab().save(m_folder + u"/import-%1-%2.png"_s.arg(name, m_theme)));
}

void tst_ImportWizardScreens::next(ImportWizard &wizard)
{
    const int from = wizard.pages()->currentIndex();
    wizard.mainButton()->click();
    // Each call expects exactly one page forward. The 60-second limit leaves room for slow page
    // changes.
    QTRY_VERIFY_WITH_TIMEOUT(wizard.pages()->currentIndex() == from + 1, 60000);
}

void tst_ImportWizardScreens::everyStep()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(u"shotimp"_s);
    QVERIFY(db.exec(u"CREATE TABLE customers (id INT PRIMARY KEY, full_name VARCHAR(60), "
                    "email VARCHAR(60), signup_date DATE, country CHAR(2), notes TEXT)"_s));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QTemporaryDir dir;
    QByteArray csv = "id;Full Name;E-Mail;Signup Date;country;comment\n";
    // Thirty thousand rows. The last field doubles its inner quotes, the CSV escape, so its value
    // reads: likes "quotes".
    for (int i = 1; i <= 30000; ++i)
        csv += QByteArray::number(i) + ";Customer " + QByteArray::number(i) + ";c" +
               QByteArray::number(i) + "@example.com;2024-01-15;DE;\"likes \"\"quotes\"\"\"\n";
    const QString csvPath = writeFile(dir.filePath(u"customers.csv"_s), csv);
    // A converter that lists two sheets and names the columns, for the Excel steps.
    const QString converter = writeFile(dir.filePath(u"fake.py"_s),
                                        "import json, sys\n"
                                        "if sys.argv[1] == '--list-sheets':\n"
                                        "    print(json.dumps(['Customers 2024', 'Archive']))\n");
    ScriptedPrompts prompts;

    // Dark runs first, then light, and each pass builds a fresh wizard on the same database and
    // bridge.
    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        m_theme = dark ? u"dark"_s : u"light"_s;

        ImportWizard wizard(db.name(), u"customers"_s, &bridge);
        wizard.show();
        // The first shot waits until the target table's columns have loaded.
        QTRY_VERIFY(wizard.targetColumnsLoaded());
        shoot(wizard, u"1-source"_s);

        // Excel: the sheet choice.
        wizard.setExcelConverter({converter, {u"/usr/bin/python3"_s}});
        // The file only has to exist with an .xlsx name; the sheet names come from the converter
        // script.
        wizard.pathField()->setText(writeFile(dir.filePath(u"customers.xlsx"_s), "x"));
        next(wizard);
        shoot(wizard, u"2-configuration-excel"_s);
        // This returns to the source page, so the next format starts from step one.
        wizard.backButton()->click();

        // A source that cannot be read: the box says why (drawn here as the program shows it).
        wizard.formatCombo()->setCurrentIndex(2);
        wizard.pathField()->setText(writeFile(dir.filePath(u"object.json"_s), R"({"id": 1})"));
        next(wizard);
        // Clearing the log makes the critical check below see only boxes raised by this click.
        prompts.log.clear();
        wizard.mainButton()->click();
        QTRY_VERIFY(!prompts.entries(u"critical"_s).isEmpty());
        // Each entry holds a title and a text joined by "|"; the first part becomes the title and
        // the last part the text.
        const QStringList box = prompts.entries(u"critical"_s).first().split(u'|');
        // Parented to the wizard, the box is drawn in the active theme for the shot.
        QMessageBox refusal(QMessageBox::Critical, box.first(), box.last(), QMessageBox::Ok,
                            &wizard);
        refusal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&refusal));
        QVERIFY(refusal.grab().save(m_folder + u"/import-2-refused-box-%1.png"_s.arg(m_theme)));
        refusal.close();
        shoot(wizard, u"2-refused"_s);
        wizard.backButton()->click();

        // CSV: the delimiter, the mapping, the import and its end.
        wizard.formatCombo()->setCurrentIndex(1);
        wizard.pathField()->setText(csvPath);
        shoot(wizard, u"1-source-csv"_s);
        next(wizard);
        shoot(wizard, u"2-configuration-csv"_s);
        next(wizard);
        // Column 5 comes from the "comment" header. No table column has that name, so it is mapped
        // to notes by hand.
        wizard.mappingTable()->comboAt(5)->setCurrentText(u"notes"_s);
        shoot(wizard, u"3-mapping"_s);
        // An emptied box shows its placeholder, and its column is left out.
        QLineEdit *fullName = wizard.mappingTable()->comboAt(1)->lineEdit();
        // Column 1 comes from the "Full Name" header.
        fullName->clear();
        shoot(wizard, u"3-mapping-cleared"_s);
        // Restoring the name before going on makes full_name part of the import.
        fullName->setText(u"full_name"_s);
        next(wizard);
        shoot(wizard, u"4-ready"_s);
        wizard.mainButton()->click();
        QTRY_VERIFY(wizard.importJob() && wizard.importJob()->isRunning());
        // The shot is taken once the log shows progress. If the job finishes first, the wait also
        // ends, so this shot can show a finished import.
        QTRY_VERIFY_WITH_TIMEOUT(!wizard.importJob()->isRunning() ||
                                     wizard.log()->toPlainText().contains(u"Progress:"_s),
                                 60000);
        shoot(wizard, u"4-running"_s);
        QTRY_COMPARE_WITH_TIMEOUT(wizard.mainButton()->text(), u"Done"_s, 60000);
        shoot(wizard, u"4-done"_s);
        // Emptying the table lets the light pass import the same ids again without primary-key
        // clashes.
        QVERIFY(db.exec(u"TRUNCATE TABLE customers"_s));
    }
}

QTEST_MAIN(tst_ImportWizardScreens)
#include "tst_ImportWizardScreens.moc"
