// The routine wizard's statements, run by the server they are written for.
#include "DatabaseBridge.h"
#include "FunctionWizardDriver.h"
#include "QmlTestHost.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"
#include "WizardTestSupport.h"

#include <QRegularExpression>
#include <QTest>

using namespace WizardTest;

namespace {

// A controller that runs the wizard's text on a connection to the test server, in whatever
// database that connection uses.
struct ServerController
{
    // The single connection to the test server. The wizard's statement and the checks that follow
    // it both run through it, so they use the same session.
    DatabaseBridge bridge;
    WizardControllerDouble controller;

    // Installs runRoutine before connecting, so the wizard runs its text on this bridge and sees
    // the result. lastError holds the server's error text for the test to compare with an empty
    // string. The lambda captures this, so the ServerController must stay where it is once connect
    // has run. An empty database name connects without a default database.
    bool connect(const QString &database)
    {
        controller.runRoutine = [this](const QString &sql) {
            const StatusResult result = bridge.executeScriptResultSync(sql, false);
            controller.lastError = result.error;
            return result.ok();
        };
        return TestDatabase::connect(bridge, database);
    }
};

// The routine's parameters as the server describes them: "MODE name type", in order; a
// function's return value comes first as "RETURNS type".
QStringList parametersOf(DatabaseBridge &bridge, const QString &database, const QString &routine)
{
    // Asks the server's information schema for the routine's parameters in ORDINAL_POSITION order.
    // The names go through escapeSqlStringContents before being placed inside single quotes, which
    // matters for the data rows whose routine or database names hold quotes, backticks or
    // backslashes.
    const QueryResult result = bridge.executeNativeQuerySync(
        QStringLiteral("SELECT PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER "
                       "FROM information_schema.PARAMETERS "
                       "WHERE SPECIFIC_SCHEMA = '%1' AND SPECIFIC_NAME = '%2' "
                       "ORDER BY ORDINAL_POSITION")
            .arg(escapeSqlStringContents(database), escapeSqlStringContents(routine)));
    // A query error comes back as a one-element list holding the message. Comparing it with the
    // expected description then fails and prints the error, instead of matching an empty list.
    if (!result.error.isEmpty())
        return {result.error};
    QStringList parameters;
    for (const QList<QVariant> &row : result.rows) {
        // A function's return value is the row with no parameter name. For function f this gives
        // "RETURNS int(11)" ahead of "IN a int(11)". A procedure never produces such a row.
        if (row.at(1).isNull())
            parameters << QStringLiteral("RETURNS ") + row.at(2).toString();
        else
            parameters << QStringList{row.at(0).toString(), row.at(1).toString(),
                                      row.at(2).toString()}
                              .join(u' ');
    }
    return parameters;
}

} // namespace

class tst_FunctionWizardServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void serverCreatesTheRoutine_data();
    void serverCreatesTheRoutine();
    void refusedStatementKeepsTheWizardOpen();
};

void tst_FunctionWizardServer::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
}

void tst_FunctionWizardServer::init()
{
    // Runs before each test function. Any warning at all, including QML binding or type errors
    // from the wizard, fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_FunctionWizardServer::serverCreatesTheRoutine_data()
{
    // True connects the session to the "other" scratch database. False connects it to no database.
    // Either way the routine must land in the wizard's database.
    QTest::addColumn<bool>("sessionInOtherDatabase"); // else in none
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFunction");
    QTest::addColumn<QList<RoutineParam>>("params");
    // The parameters exactly as parametersOf renders the server's description.
    QTest::addColumn<QStringList>("described");

    // The expectations follow the server's spelling. INT with length 255 becomes int(11), TEXT
    // loses its 50, an empty VARCHAR length becomes varchar(255), and BOOL becomes tinyint(1).
    QTest::newRow("procedure_every_type_and_mode")
        << true << "fill_orders" << false
        << QList<RoutineParam>{{"a", "INT", "255", "IN"},      {"b", "VARCHAR", "", "OUT"},
                               {"c", "TEXT", "50", "IN"},      {"d", "DATE", "255", "INOUT"},
                               {"e", "DATETIME", "255", "IN"}, {"f", "DECIMAL", "10,2", "IN"},
                               {"g", "BOOL", "255", "OUT"}}
        << QStringList{"IN a int(11)",  "OUT b varchar(255)", "IN c text",       "INOUT d date",
                       "IN e datetime", "IN f decimal(10,2)", "OUT g tinyint(1)"};
    QTest::newRow("procedure_without_parameters")
        << false << "noop" << false << QList<RoutineParam>{} << QStringList{};
    // The nameless DATE parameter is absent from the description. The parameter written as OUT b
    // is expected as "IN b", and the return type is int(11).
    QTest::newRow("function_of_the_example")
        << true << "f" << true
        << QList<RoutineParam>{{"a", "INT", "255", "IN"},
                               {"", "DATE", "255", "IN"},
                               {"b", "VARCHAR", "", "OUT"}}
        << QStringList{"RETURNS int(11)", "IN a int(11)", "IN b varchar(255)"};
    // A DECIMAL with no length is expected to be created as decimal(10,2).
    QTest::newRow("decimal_without_length")
        << false << "price_of" << true << QList<RoutineParam>{{"amount", "DECIMAL", "", "IN"}}
        << QStringList{"RETURNS int(11)", "IN amount decimal(10,2)"};
    // A quote, a backtick, a double quote and a backslash in the routine and parameter names must
    // all reach the server unchanged.
    QTest::newRow("names_with_backticks_and_quotes")
        << true << "it's `odd` \"name\"" << false
        << QList<RoutineParam>{{"o'k", "INT", "255", "IN"},
                               {"x`y", "VARCHAR", "20", "OUT"},
                               {"back\\slash", "INT", "255", "IN"}}
        << QStringList{"IN o'k int(11)", "OUT x`y varchar(20)", "IN back\\slash int(11)"};
}

void tst_FunctionWizardServer::serverCreatesTheRoutine()
{
    QFETCH(bool, sessionInOtherDatabase);
    QFETCH(QString, name);
    QFETCH(bool, isFunction);
    QFETCH(QList<RoutineParam>, params);
    QFETCH(QStringList, described);

    // The routine goes to the wizard's database, not to the one the connection last used.
    ScratchDatabase database(QStringLiteral("rou`tine"));
    ScratchDatabase other(QStringLiteral("other"));
    QVERIFY(database.isValid() && other.isValid());
    ServerController server;
    QVERIFY(server.connect(sessionInOtherDatabase ? other.name() : QString()));
    QmlTestHost host;
    QQuickWindow *wizard = openWindow(host, "FunctionWizard {}", &server.controller);
    QVERIFY(wizard);
    // Set only after the window opens. The wizard must then target this database, not the
    // session's current one.
    wizard->setProperty("dbName", database.name());

    // Through the pages, as a user goes.
    FunctionWizardDriver driver(wizard);
    driver.setRoutine(name, isFunction);
    clickNamed(wizard, "nextButton");
    driver.addParams(params);
    clickNamed(wizard, "nextButton");
    // The preview page must show exactly the text the driver expects for these choices, before
    // anything is sent to the server.
    QCOMPARE(itemNamed(wizard, "codePreview")->property("text").toString(), driver.buildSql());
    clickNamed(wizard, "nextButton");
    // A successful statement leaves no error and closes the wizard.
    QCOMPARE(server.controller.lastError, QString());
    QVERIFY(!wizard->isVisible());

    // Both scratch schemas are searched, so a routine created in the session's database would show
    // up as a second row or a wrong schema. Exactly one row is accepted.
    const QueryResult routines = server.bridge.executeNativeQuerySync(
        QStringLiteral("SELECT ROUTINE_SCHEMA, ROUTINE_NAME, ROUTINE_TYPE "
                       "FROM information_schema.ROUTINES "
                       "WHERE ROUTINE_SCHEMA IN ('%1', '%2')")
            .arg(escapeSqlStringContents(database.name()), escapeSqlStringContents(other.name())));
    QCOMPARE(routines.error, QString());
    QCOMPARE(routines.rows.size(), 1);
    QCOMPARE(routines.rows.at(0).at(0).toString(), database.name());
    QCOMPARE(routines.rows.at(0).at(1).toString(), name);
    QCOMPARE(routines.rows.at(0).at(2).toString(),
             isFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"));
    QCOMPARE(parametersOf(server.bridge, database.name(), name), described);
}

void tst_FunctionWizardServer::refusedStatementKeepsTheWizardOpen()
{
    ScratchDatabase database(QStringLiteral("routine"));
    QVERIFY(database.isValid());
    ServerController server;
    QVERIFY(server.connect(database.name()));
    QmlTestHost host;
    QQuickWindow *wizard = openWindow(host, "FunctionWizard {}", &server.controller);
    QVERIFY(wizard);
    FunctionWizardDriver driver(wizard);
    driver.setRoutine(QStringLiteral("g"), true);
    clickNamed(wizard, "nextButton");
    // Skips adding parameters and goes straight to the preview page.
    clickNamed(wizard, "nextButton");

    // The user removes the RETURN; the server refuses the function and the text stays.
    QQuickItem *preview = itemNamed(wizard, "codePreview");
    // Cuts the single RETURN line that the generated function text holds. The server refuses a
    // function body without RETURN, and its message is expected to mention RETURN.
    const QString withoutReturn =
        preview->property("text").toString().remove(QStringLiteral("    RETURN NULL;\n"));
    preview->setProperty("text", withoutReturn);
    clickNamed(wizard, "nextButton");
    QVERIFY(wizard->isVisible());
    // A refused statement keeps the user's edited text rather than rebuilding it.
    QCOMPARE(preview->property("text").toString(), withoutReturn);
    const QString error = itemNamed(wizard, "errorText")->property("text").toString();
    QVERIFY2(error.startsWith(QLatin1String("Could not create the routine: ")) &&
                 error.contains(QLatin1String("RETURN")),
             qPrintable(error));
}

QTEST_MAIN(tst_FunctionWizardServer)
#include "tst_FunctionWizardServer.moc"
