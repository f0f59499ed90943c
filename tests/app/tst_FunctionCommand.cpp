#include "ConnectionTreeItems.h"
#include "FunctionWizard.h"
#include "MainWindow.h"
#include "ScriptedAppPrompts.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// The toolbar's Function command: which selection opens the routine wizard, for which database.
namespace {

class App
{
public:
    App()
    {
        if (!TestProfiles::store(
                {TestProfiles::server("local"), TestProfiles::server("closed", "Team")}))
            qFatal("cannot store the test profiles");
        auto scripted = std::make_unique<ScriptedAppPrompts>();
        prompts = scripted.get();
        window = std::make_unique<MainWindow>(std::move(scripted));
        prompts->dialogHandler = [this](QDialog *dialog) {
            if (auto *wizard = qobject_cast<FunctionWizard *>(dialog))
                wizards.append(wizard->generateSql());
            return int(QDialog::Rejected);
        };
    }
    ~App()
    {
        window.reset();
        settle();
    }

    QTreeWidget *tree() const { return window->findChild<QTreeWidget *>("connectionTree"); }
    QTreeWidgetItem *item(const QString &text) const
    {
        return tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    bool connect(const QString &name) const
    {
        emit tree()->itemDoubleClicked(item(name), 0);
        return QTest::qWaitFor(
            [this] {
                return window->statusBar()->currentMessage() == QLatin1String("Databases loaded.");
            },
            serverWait);
    }
    // A database item under `connection` with one table item, as the tree lists them.
    QTreeWidgetItem *addDatabase(const QString &connection, const QString &db) const
    {
        auto *database = new QTreeWidgetItem(item(connection), QStringList{db});
        setTreeItemKind(database, TreeItemKind::Database);
        auto *table = new QTreeWidgetItem(database, QStringList{db + "_table"});
        setTreeItemKind(table, TreeItemKind::Table);
        return database;
    }
    // Runs the command with `selected` current (none for an empty text) and returns what it
    // said, or the head of the wizard's statement when it opened the wizard.
    QString run(const QString &selected)
    {
        tree()->setCurrentItem(selected.isEmpty() ? nullptr : item(selected));
        prompts->log.clear();
        wizards.clear();
        QMetaObject::invokeMethod(window.get(), "handleFunctionClicked");
        if (!wizards.isEmpty())
            return "wizard|" + wizards.first().section('(', 0, 0);
        return prompts->log.join('\n');
    }

    ScriptedAppPrompts *prompts = nullptr;
    std::unique_ptr<MainWindow> window;
    QStringList wizards;
};

const QString selectConnection = "warning|Function|Please select a connection or database first.";
const QString connectFirst = "warning|Function|Please connect to the selected connection first.";
const QString selectDatabase =
    "warning|Function|Please select a database or a table within a database.";

} // namespace

class tst_FunctionCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selectionDecides();
};

void tst_FunctionCommand::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
}

void tst_FunctionCommand::selectionDecides()
{
    App app;
    app.addDatabase("closed", "far_db");

    // Nothing is open yet.
    QCOMPARE(app.run(""), selectConnection);
    QCOMPARE(app.run("closed"), connectFirst);
    QCOMPARE(app.run("far_db"), connectFirst);

    QVERIFY(app.connect("local"));
    app.addDatabase("local", "near_db");
    QCOMPARE(app.run("near_db"), "wizard|CREATE PROCEDURE `near_db`.``");
    QCOMPARE(app.run("near_db_table"), "wizard|CREATE PROCEDURE `near_db`.``");
    QCOMPARE(app.run("local"), selectDatabase);
    // Without a selection of its own, the connection opened last stands in.
    QCOMPARE(app.run(""), selectDatabase);
    QCOMPARE(app.run("Team"), selectDatabase);
    // A database of a connection that is not open is never looked for on another one.
    QCOMPARE(app.run("far_db"), connectFirst);
    // A closed connection names no database, so the open one asks for a database.
    QCOMPARE(app.run("closed"), selectDatabase);
}

QTEST_MAIN(tst_FunctionCommand)
#include "tst_FunctionCommand.moc"
