/*
 * Tests FunctionWizard, a three-page wizard that writes and runs CREATE PROCEDURE or CREATE
 * FUNCTION statements, together with routineStatement, the free function that builds that text.
 * Driver works the wizard through its named child widgets, as a user would. Cases without a server
 * check the frame, name validation, parameter rows, length defaults and the generated text. Cases
 * guarded by VADREL_REQUIRE_TEST_DATABASE create routines in scratch databases and read back
 * information_schema and the server's query log. ScriptedPrompts captures message boxes as
 * "kind|title|text" entries, and the theme starts dark so themeSwitchRestyles can compare against
 * it.
 */
#include "FunctionWizard.h"
#include "RoutineSql.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

namespace {

// The wizard as the user sees it, driven through its widgets.
class Driver
{
public:
    // Driver keeps a reference, so the wizard must outlive it.
    Driver(FunctionWizard &wizard)
        : wizard(wizard)
    {}

    QLineEdit *nameEdit() const { return wizard.findChild<QLineEdit *>("routineNameEdit"); }
    QTableWidget *table() const { return wizard.findChild<QTableWidget *>("parameterTable"); }
    QTextEdit *code() const { return wizard.findChild<QTextEdit *>("codeEdit"); }
    QAbstractButton *button(QWizard::WizardButton which) const { return wizard.button(which); }

    // Checks every radio button labelled "Function"; the label is the only way the driver tells
    // the routine kinds apart.
    void chooseFunction() const
    {
        for (QRadioButton *radio : wizard.findChildren<QRadioButton *>()) {
            if (radio->text() == QLatin1String("Function"))
                radio->setChecked(true);
        }
    }
    // Clicks the add button, then fills the last row, which is the one just added. Columns 0 to 3
    // hold the name edit, type combo, length edit and mode combo.
    void addParameter(const RoutineParameter &parameter) const
    {
        wizard.findChild<QPushButton *>("addParameterButton")->click();
        const int row = table()->rowCount() - 1;
        cell<QLineEdit>(row, 0)->setText(parameter.name);
        // The type is set before the length, because choosing a type replaces the length with that
        // type's default and would overwrite a length set earlier.
        cell<QComboBox>(row, 1)->setCurrentText(parameter.type);
        cell<QLineEdit>(row, 2)->setText(parameter.length);
        cell<QComboBox>(row, 3)->setCurrentText(parameter.mode);
    }
    template <typename Widget> Widget *cell(int row, int column) const
    {
        // qobject_cast yields null when the cell holds another widget class, so callers must ask
        // for the right type per column.
        return qobject_cast<Widget *>(table()->cellWidget(row, column));
    }
    QStringList parameterNames() const
    {
        QStringList names;
        // Unnamed rows are included as empty strings, which lets tests see rows that the statement
        // leaves out.
        for (int row = 0; row < table()->rowCount(); ++row)
            names.append(cell<QLineEdit>(row, 0)->text());
        return names;
    }
    // To the code page with a routine of that name.
    void reachCode(const QString &name) const
    {
        // Two steps from the name page pass the parameter page and land on the code page, id 2.
        nameEdit()->setText(name);
        wizard.next();
        wizard.next();
    }

    FunctionWizard &wizard;
};

QString scalarText(DatabaseBridge &bridge, const QString &sql)
{
    const ScalarResult result = bridge.executeScalarResult(sql);
    // A failed query returns "error: " plus the server message rather than an empty string, so
    // failures show in a QCOMPARE diff. An empty result still means no value was found.
    return result.ok() ? result.value.toString() : QStringLiteral("error: ") + result.error;
}

} // namespace

class tst_FunctionWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frame();
    void blankNameKeepsNextDisabled();
    void statementText_data();
    void statementText();
    void codePageShowsTheFieldsAndDropsEdits();
    void typeChoiceGivesASuitableLength();
    void minusRemovesTheRowBeingEdited();
    void defaultRoutineIsCreatedInTheChosenDatabase_data();
    void defaultRoutineIsCreatedInTheChosenDatabase();
    void parametersTheServerAccepts_data();
    void parametersTheServerAccepts();
    void failureKeepsTheWizardOpen_data();
    void failureKeepsTheWizardOpen();
    void runningCreationCannotBeLeft();
    void themeSwitchRestyles();
};

void tst_FunctionWizard::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The dark theme set here is the state that themeSwitchRestyles reads first and restores at
    // its end.
    ThemeManager::instance()->setIsDark(true);
}

void tst_FunctionWizard::frame()
{
    FunctionWizard wizard("shop", nullptr);
    QCOMPARE(wizard.windowTitle(), "Function Wizard");
    QCOMPARE(wizard.size(), QSize(650, 550));
    QCOMPARE(wizard.wizardStyle(), QWizard::ClassicStyle);
    // Pages 0, 1 and 2 are the name page, the parameter page and the code page, in that order.
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2}));
    QCOMPARE(wizard.buttonText(QWizard::FinishButton), "Create");
    const Driver driver(wizard);
    QCOMPARE(driver.table()->rowCount(), 0);
    QStringList headers;
    for (int column = 0; column < driver.table()->columnCount(); ++column)
        headers.append(driver.table()->horizontalHeaderItem(column)->text());
    QCOMPARE(headers, QStringList({"Name", "Type", "Length", "Mode"}));
}

void tst_FunctionWizard::blankNameKeepsNextDisabled()
{
    FunctionWizard wizard("shop", nullptr);
    wizard.show();
    const Driver driver(wizard);
    QAbstractButton *next = driver.button(QWizard::NextButton);
    QVERIFY(!next->isEnabled());
    // Spaces alone leave Next disabled, since a whitespace-only name counts as blank. Typing "r "
    // after them gives a non-blank name and enables it.
    QTest::keyClicks(driver.nameEdit(), "   ");
    QVERIFY(!next->isEnabled());
    QTest::keyClicks(driver.nameEdit(), "r ");
    QVERIFY(next->isEnabled());
    driver.nameEdit()->clear();
    QVERIFY(!next->isEnabled());
}

void tst_FunctionWizard::statementText_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QList<RoutineParameter>>("parameters");
    QTest::addColumn<QString>("expected");

    // The template bodies: a function also gets RETURNS INT, DETERMINISTIC and RETURN 0, so the
    // created function can be called and returns 0.
    const QString body = "BEGIN\n\t-- Routine body goes here\nEND";
    const QString functionBody =
        "RETURNS INT\nDETERMINISTIC\nBEGIN\n\t-- Routine body goes here\n\tRETURN 0;\nEND";
    QTest::newRow("procedure") << "shop"
                               << "p" << true << QList<RoutineParameter>{}
                               << "CREATE PROCEDURE `shop`.`p`()\n" + body;
    QTest::newRow("function") << "shop"
                              << "f" << false << QList<RoutineParameter>{}
                              << "CREATE FUNCTION `shop`.`f`()\n" + functionBody;
    QTest::newRow("no_database") << ""
                                 << "p" << true << QList<RoutineParameter>{}
                                 << "CREATE PROCEDURE `p`()\n" + body;
    // Backticks are doubled inside backtick quotes in the database, routine and parameter names.
    // Spaces around the routine name are kept, so " r`x " becomes ` r``x `, and INT drops the 255
    // length.
    QTest::newRow("names_escaped_not_trimmed")
        << "a`b"
        << " r`x " << true << QList<RoutineParameter>{{"in`put", "INT", "255", "IN"}}
        << "CREATE PROCEDURE `a``b`.` r``x `(IN `in``put` INT)\n" + body;
    // Rows with an empty name are skipped wherever they sit, leaving only `a`.
    QTest::newRow("unnamed_rows_skipped") << "shop"
                                          << "p" << true
                                          << QList<RoutineParameter>{{"", "INT", "", "IN"},
                                                                     {"a", "DATE", "", "OUT"},
                                                                     {"", "TEXT", "", "IN"}}
                                          << "CREATE PROCEDURE `shop`.`p`(OUT `a` DATE)\n" + body;
    // A length is written only after VARCHAR and DECIMAL; the 255 given for TEXT and INT is
    // dropped.
    QTest::newRow("lengths_only_where_taken")
        << "shop"
        << "p" << true
        << QList<RoutineParameter>{{"v", "VARCHAR", "40", "IN"},
                                   {"d", "DECIMAL", "10,2", "INOUT"},
                                   {"t", "TEXT", "255", "IN"},
                                   {"i", "INT", "255", "OUT"}}
        << "CREATE PROCEDURE `shop`.`p`(IN `v` VARCHAR(40), INOUT `d` DECIMAL(10,2), IN `t` "
           "TEXT, OUT `i` INT)\n" +
               body;
    QTest::newRow("empty_length_gives_no_parentheses")
        << "shop"
        << "p" << true << QList<RoutineParameter>{{"d", "DECIMAL", "", "IN"}}
        << "CREATE PROCEDURE `shop`.`p`(IN `d` DECIMAL)\n" + body;
    // Function parameters get no mode word, so the OUT and INOUT rows are written as bare names
    // and types.
    QTest::newRow("function_ignores_modes")
        << "shop"
        << "f" << false
        << QList<RoutineParameter>{{"a", "INT", "", "OUT"}, {"b", "BOOL", "", "INOUT"}}
        << "CREATE FUNCTION `shop`.`f`(`a` INT, `b` BOOL)\n" + functionBody;
}

void tst_FunctionWizard::statementText()
{
    QFETCH(QString, database);
    QFETCH(QString, name);
    QFETCH(bool, procedure);
    QFETCH(QList<RoutineParameter>, parameters);
    QFETCH(QString, expected);
    QCOMPARE(routineStatement(database, name, procedure, parameters), expected);
}

void tst_FunctionWizard::codePageShowsTheFieldsAndDropsEdits()
{
    FunctionWizard wizard("shop", nullptr);
    wizard.show();
    const Driver driver(wizard);
    driver.nameEdit()->setText("total");
    driver.chooseFunction();
    wizard.next();
    driver.addParameter({"amount", "DECIMAL", "12,4", "IN"});
    // The unnamed row stays in the table but is left out of the generated statement.
    driver.addParameter({"", "INT", "", "IN"});
    wizard.next();
    const QString generated = "CREATE FUNCTION `shop`.`total`(`amount` DECIMAL(12,4))\n"
                              "RETURNS INT\nDETERMINISTIC\nBEGIN\n\t-- Routine body goes here\n"
                              "\tRETURN 0;\nEND";
    QCOMPARE(wizard.generateSql(), generated);
    QCOMPARE(driver.code()->toPlainText(), generated);

    // The edit is thrown away: going Back and then Next regenerates the code from the fields,
    // while the parameter rows survive.
    driver.code()->setPlainText("edited");
    wizard.back();
    QCOMPARE(driver.parameterNames(), QStringList({"amount", ""})); // rows survive Back
    wizard.next();
    QCOMPARE(driver.code()->toPlainText(), generated);
}

void tst_FunctionWizard::typeChoiceGivesASuitableLength()
{
    FunctionWizard wizard("shop", nullptr);
    const Driver driver(wizard);
    wizard.findChild<QPushButton *>("addParameterButton")->click();
    auto *type = driver.cell<QComboBox>(0, 1);
    auto *length = driver.cell<QLineEdit>(0, 2);
    QCOMPARE(type->currentText(), "INT");
    QCOMPARE(length->text(), "255");
    QCOMPARE(driver.cell<QComboBox>(0, 3)->currentText(), "IN");
    // Choosing a type replaces the length with its default: DECIMAL gives "10,2" and VARCHAR gives
    // "255".
    type->setCurrentText("DECIMAL");
    QCOMPARE(length->text(), "10,2");
    type->setCurrentText("VARCHAR");
    QCOMPARE(length->text(), "255");

    length->clear();
    // The length field keeps only digits and commas, so typing "1a0,;2'" leaves "10,2".
    QTest::keyClicks(length, "1a0,;2'");
    QCOMPARE(length->text(), "10,2");
}

void tst_FunctionWizard::minusRemovesTheRowBeingEdited()
{
    FunctionWizard wizard("shop", nullptr);
    wizard.show();
    // The window must be active for setFocus to take effect, otherwise the QTRY focus checks below
    // could never pass.
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    const Driver driver(wizard);
    driver.nameEdit()->setText("p");
    wizard.next();
    auto *minus = wizard.findChild<QPushButton *>("removeParameterButton");
    for (const char *name : {"a", "b", "c"})
        driver.addParameter({name, "INT", "", "IN"});

    // Nothing has been chosen yet: nothing goes.
    minus->click();
    QCOMPARE(driver.parameterNames(), QStringList({"a", "b", "c"}));

    // Focus in any cell of a row marks that row for removal. After b goes, c has moved up to row
    // 1, so focusing row 1's mode combo removes c.
    driver.cell<QLineEdit>(1, 0)->setFocus();
    QTRY_VERIFY(driver.cell<QLineEdit>(1, 0)->hasFocus());
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(driver.parameterNames(), QStringList({"a", "c"}));

    driver.cell<QComboBox>(1, 3)->setFocus();
    QTRY_VERIFY(driver.cell<QComboBox>(1, 3)->hasFocus());
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(driver.parameterNames(), QStringList({"a"}));
}

void tst_FunctionWizard::defaultRoutineIsCreatedInTheChosenDatabase_data()
{
    QTest::addColumn<bool>("procedure");
    // The code as the user left it: generated (naming the database), or edited to leave the
    // database out.
    QTest::addColumn<bool>("unqualified");
    QTest::newRow("procedure") << true << false;
    QTest::newRow("function") << false << false;
    QTest::newRow("procedure_edited_without_database") << true << true;
    QTest::newRow("function_edited_without_database") << false << true;
}

void tst_FunctionWizard::defaultRoutineIsCreatedInTheChosenDatabase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QFETCH(bool, procedure);
    QFETCH(bool, unqualified);
    const ScratchDatabase sessionDb(QStringLiteral("wiz_session"));
    // Names in the tree come from the server and may hold anything that ends a name or a text.
    const ScratchDatabase target(QStringLiteral("wiz`t'a\\r\"g"));
    // The session is bound to its own database, so a routine landing in the wrong database shows
    // up as a difference between sessionDb and target.
    QVERIFY(sessionDb.isValid() && target.isValid());
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, sessionDb.name()));
    // The query log records each statement the server receives, so the USE statements around the
    // creation can be checked in order.
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());

    ScriptedPrompts prompts;
    FunctionWizard wizard(target.name(), &bridge);
    wizard.show();
    const Driver driver(wizard);
    driver.nameEdit()->setText("routine_one");
    if (!procedure)
        driver.chooseFunction();
    wizard.next();
    wizard.next();
    if (unqualified) {
        // Removing the quoted target name and its dot leaves an unqualified routine, which lands
        // in the target only if the wizard switches databases first.
        driver.code()->setPlainText(driver.code()->toPlainText().replace(
            target.quotedName() + QLatin1Char('.'), QString()));
        QVERIFY(!driver.code()->toPlainText().contains(target.quotedName()));
    }
    const QString sent = driver.code()->toPlainText();
    QSignalSpy accepted(&wizard, &QDialog::accepted);
    driver.button(QWizard::FinishButton)->click();
    QVERIFY(accepted.wait(20000));
    QCOMPARE(prompts.log, QStringList({"information|Success|Routine created successfully."}));

    const auto routineIn = [&bridge](const ScratchDatabase &db) {
        return scalarText(bridge, "SELECT ROUTINE_TYPE FROM information_schema.ROUTINES WHERE "
                                  "ROUTINE_SCHEMA = " +
                                      toSqlLiteral(db.name()) +
                                      " AND ROUTINE_NAME = 'routine_one'");
    };
    QCOMPARE(routineIn(target), procedure ? "PROCEDURE" : "FUNCTION");
    QCOMPARE(routineIn(sessionDb), QString());
    // The connection's session is back in its own database.
    QCOMPARE(scalarText(bridge, QStringLiteral("SELECT DATABASE()")), sessionDb.name());
    if (!procedure) {
        // Calling the function through the quoted target name proves it was created there, and the
        // template body returns 0.
        QCOMPARE(scalarText(bridge, "SELECT " + target.quotedName() + ".routine_one()"), "0");
    }
    const QStringList statements = queryLog.statementsOf(bridge.serverConnectionId());
    // The exact sent text must appear at an index above 0, with USE of the target just before it
    // and USE of the session's database just after. That is how the creation runs in the chosen
    // database and then restores the session.
    const qsizetype text = statements.indexOf(sent);
    QVERIFY2(text > 0, qPrintable(statements.join('\n')));
    QCOMPARE(statements.value(text - 1), "USE " + target.quotedName());
    QCOMPARE(statements.value(text + 1), "USE " + sessionDb.quotedName());
}

void tst_FunctionWizard::parametersTheServerAccepts_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QList<RoutineParameter>>("parameters");
    // What the server reports for the parameters: name and type each.
    QTest::addColumn<QStringList>("described");

    QTest::newRow("backticks_in_names")
        << true
        << QList<RoutineParameter>{{"a`b", "INT", "255", "IN"}, {"``", "TEXT", "255", "OUT"}}
        << QStringList{"a`b int(11)", "`` text"};
    QTest::newRow("decimal_precision_and_scale")
        << true
        << QList<RoutineParameter>{{"d", "DECIMAL", "10,2", "IN"},
                                   {"e", "DECIMAL", "65,30", "INOUT"},
                                   {"f", "DECIMAL", "", "IN"}}
        << QStringList{"d decimal(10,2)", "e decimal(65,30)", "f decimal(10,0)"};
    QTest::newRow("varchar") << true
                             << QList<RoutineParameter>{{"v", "VARCHAR", "255", "IN"},
                                                        {"w", "VARCHAR", "1", "OUT"}}
                             << QStringList{"v varchar(255)", "w varchar(1)"};
    QTest::newRow("types_without_length")
        << true
        << QList<RoutineParameter>{{"i", "INT", "255", "IN"},
                                   {"t", "TEXT", "255", "IN"},
                                   {"d", "DATE", "255", "IN"},
                                   {"s", "DATETIME", "255", "IN"},
                                   {"b", "BOOL", "255", "IN"}}
        << QStringList{"i int(11)", "t text", "d date", "s datetime", "b tinyint(1)"};
    QTest::newRow("function") << false
                              << QList<RoutineParameter>{{"x y", "VARCHAR", "20", "OUT"},
                                                         {"n", "DECIMAL", "10,2", "INOUT"}}
                              << QStringList{"x y varchar(20)", "n decimal(10,2)"};
}

void tst_FunctionWizard::parametersTheServerAccepts()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QFETCH(bool, procedure);
    QFETCH(QList<RoutineParameter>, parameters);
    QFETCH(QStringList, described);
    const ScratchDatabase target(QStringLiteral("wiz_params"));
    QVERIFY(target.isValid());
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    // The statement is built directly, without the wizard. The routine name r`1 also tests
    // escaping of a backtick in the routine name.
    const StatusResult created = bridge.executeUpdateResultSync(
        routineStatement(target.name(), "r`1", procedure, parameters), {});
    QVERIFY2(created.ok(), qPrintable(created.error));

    const QueryResult found = bridge.executeNativeQuerySync(
        QStringLiteral("SELECT CONCAT(PARAMETER_NAME, ' ', DTD_IDENTIFIER) FROM "
                       "information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = '%1' AND "
                       "SPECIFIC_NAME = 'r`1' AND ORDINAL_POSITION > 0 ORDER BY ORDINAL_POSITION")
            .arg(target.name()));
    QVERIFY2(found.error.isEmpty(), qPrintable(found.error));
    QStringList actual;
    for (const QList<QVariant> &row : found.rows)
        actual.append(row.value(0).toString());
    QCOMPARE(actual, described);
}

void tst_FunctionWizard::failureKeepsTheWizardOpen_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("expectedStart");
    // With a connection the malformed text reaches the server and is refused. Without one, the
    // bridge reports "Not connected" before anything is sent.
    QTest::newRow("server_refuses")
        << true << "critical|Error|Failed to create routine: Query failed: ";
    QTest::newRow("not_connected")
        << false << "critical|Error|Failed to create routine: Not connected";
}

void tst_FunctionWizard::failureKeepsTheWizardOpen()
{
    QFETCH(bool, connected);
    QFETCH(QString, expectedStart);
    // The skip applies only to the row that needs a server; the not-connected row runs everywhere.
    if (connected)
        VADREL_REQUIRE_TEST_DATABASE();
    const ScratchDatabase target(QStringLiteral("wiz_fail"));
    DatabaseBridge bridge;
    if (connected)
        QVERIFY(TestDatabase::connect(bridge));

    ScriptedPrompts prompts;
    FunctionWizard wizard(target.name(), &bridge);
    wizard.show();
    const Driver driver(wizard);
    driver.reachCode("p");
    driver.code()->setPlainText("CREATE PROCEDURE nonsense ?");
    QSignalSpy completeChanged(wizard.currentPage(), &QWizardPage::completeChanged);
    driver.button(QWizard::FinishButton)->click();
    // Creation does not finish within the click, so the single error prompt is awaited for up to
    // 20 s. Afterwards the wizard must still be on the code page, with the user's text and buttons
    // ready for another try.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.log.size(), 1, 20000);
    QVERIFY2(prompts.log.first().startsWith(expectedStart), qPrintable(prompts.log.first()));
    QVERIFY(wizard.isVisible());
    QCOMPARE(wizard.currentId(), 2);
    QCOMPARE(driver.code()->toPlainText(), "CREATE PROCEDURE nonsense ?");
    QVERIFY(driver.button(QWizard::FinishButton)->isEnabled());
    QVERIFY(driver.button(QWizard::BackButton)->isEnabled());

    // A blank text sends nothing and says nothing.
    driver.code()->setPlainText(" \n\t");
    driver.button(QWizard::FinishButton)->click();
    QCOMPARE(prompts.log.size(), 1);
    QVERIFY(wizard.isVisible());
}

void tst_FunctionWizard::runningCreationCannotBeLeft()
{
    VADREL_REQUIRE_TEST_DATABASE();
    const ScratchDatabase target(QStringLiteral("wiz_busy"));
    QVERIFY(target.isValid());
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    // Holds the connection, so the creation waits for it.
    QSemaphore holding;
    QSemaphore release;
    // The exclusive job takes the connection and reports through holding that it has it. It then
    // blocks on release, so the creation queues behind it.
    QFuture<void> hold = bridge.runExclusive([&](BridgeSession &) {
        holding.release();
        release.acquire();
    });
    holding.acquire();

    ScriptedPrompts prompts;
    FunctionWizard wizard(target.name(), &bridge);
    wizard.show();
    const Driver driver(wizard);
    driver.reachCode("p");
    QSignalSpy accepted(&wizard, &QDialog::accepted);
    driver.button(QWizard::FinishButton)->click();
    // While the creation waits, Finish, Back and Cancel are disabled and the code is read-only.
    QVERIFY(!driver.button(QWizard::FinishButton)->isEnabled());
    QVERIFY(!driver.button(QWizard::BackButton)->isEnabled());
    QVERIFY(!driver.button(QWizard::CancelButton)->isEnabled());
    QVERIFY(driver.code()->isReadOnly());
    wizard.reject(); // Escape, or the title bar's close button
    // reject is ignored while the creation is pending, so the wizard stays open.
    QVERIFY(wizard.isVisible());

    // Freeing the connection lets the queued creation run; it then reports success and accepts the
    // wizard.
    release.release();
    hold.waitForFinished();
    QVERIFY(accepted.wait(20000));
    QCOMPARE(prompts.log, QStringList({"information|Success|Routine created successfully."}));
}

void tst_FunctionWizard::themeSwitchRestyles()
{
    FunctionWizard wizard("shop", nullptr);
    const QString dark = wizard.styleSheet();
    QVERIFY(dark.contains("QTextEdit { background-color: #121212;")); // the dark editor
    // The dark sheet must contain no '%' character.
    QVERIFY(!dark.contains('%'));
    // Switching the theme restyles the live wizard, and switching back yields the identical dark
    // sheet, leaving the shared theme as initTestCase set it.
    ThemeManager::instance()->setIsDark(false);
    QVERIFY(wizard.styleSheet().contains("QTextEdit { background-color: #f0f0f0;"));
    ThemeManager::instance()->setIsDark(true);
    QCOMPARE(wizard.styleSheet(), dark);
}

QTEST_MAIN(tst_FunctionWizard)
#include "tst_FunctionWizard.moc"
