/*
 * Tests the FunctionWizard QML window. It builds CREATE PROCEDURE or CREATE FUNCTION text from a
 * name, kind, optional database and parameter rows, and moves through three pages: routine type,
 * parameters and code preview. FunctionWizardDriver sets the routine and parameter rows and asks
 * the wizard for its SQL. FinishedProbe records each finished(bool) emission. The controller
 * double records executeRoutineSql calls, and its routineResult and lastError decide whether
 * Create succeeds. Other tests check the enabling of Next and Create, the step indicator colours,
 * how parameter rows keep their values, and that Cancel and Close call nothing.
 */
#include "FunctionWizardDriver.h"
#include "QmlTestHost.h"
#include "WizardTestSupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace WizardTest;

namespace {

const QColor accent("#007acc"), success("#2e8b57"), bgControl("#3e3e42"), border("#3c3c3c");
const QColor textPrimary("#e0e0e0"), textMuted("#888888");

// Every expected statement is one header line, a newline, then one of these bodies; a function's
// body adds RETURNS INT, DETERMINISTIC and RETURN NULL.
const QString body = QStringLiteral("BEGIN\n    -- Routine body goes here\nEND");
const QString functionBody =
    QStringLiteral("RETURNS INT\nDETERMINISTIC\nBEGIN\n    -- Routine body goes here\n"
                   "    RETURN NULL;\nEND");

QQuickWindow *openWizard(QmlTestHost &host, QObject *controller = nullptr)
{
    return openWindow(host, "FunctionWizard {}", controller);
}

QString textOf(QQuickWindow *wizard, const char *name)
{
    return itemNamed(wizard, name)->property("text").toString();
}

void typeText(QQuickWindow *window, QQuickItem *field, const QString &text)
{
    // Keys are appended to the field's current text, one per character, and pass through toLatin1,
    // so only Latin-1 text can be typed.
    field->forceActiveFocus();
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Records what each emission of `finished(bool)` carried and whether the window still showed.
class FinishedProbe final : public QObject
{
    Q_OBJECT

public:
    explicit FinishedProbe(QQuickWindow *window)
        : m_window(window)
    {
        // A string-based connect is used because finished(bool) is known only from the QML
        // window's meta-object.
        connect(window, SIGNAL(finished(bool)), this, SLOT(record(bool)));
    }

    QList<bool> results;
    QList<bool> shownAtEmission;

public slots:
    void record(bool success)
    {
        results << success;
        // Recording visibility shows whether finished was emitted before the window hid.
        shownAtEmission << m_window->isVisible();
    }

private:
    QQuickWindow *m_window;
};

} // namespace

class tst_FunctionWizard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void buildSql_data();
    void buildSql();
    void startsOnRoutineType();
    void nextNeedsAName();
    void parametersAddAndRemoveAtTheEnd();
    void previewIsBuiltWhenLeavingParameters();
    void stepRowFollowsThePage();
    void typeChangeKeepsLengthsValid();
    void rowsMadeAgainShowStoredValues();
    void createHandsTheTextOver();
    void failedCreateKeepsTheWizardOpen();
    void createNeedsControllerAndText();
    void cancelAndCloseCallNothing();
};

void tst_FunctionWizard::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_FunctionWizard::buildSql_data()
{
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFunction");
    QTest::addColumn<QList<RoutineParam>>("params");
    QTest::addColumn<QString>("sql");

    // The worked rows: the nameless DATE row is dropped, INT ignores its 255, and VARCHAR with an
    // empty length gets 255. The function omits modes: `a` INT, `b` VARCHAR(255). The procedure
    // keeps them: IN `a` INT, OUT `b` VARCHAR(255).
    const QList<RoutineParam> worked = {
        {"a", "INT", "255", "IN"}, {"", "DATE", "255", "IN"}, {"b", "VARCHAR", "", "OUT"}};
    QTest::newRow("function_of_the_example")
        << ""
        << "f" << true << worked
        << "CREATE FUNCTION `f`(`a` INT, `b` VARCHAR(255))\n" + functionBody;
    QTest::newRow("procedure_of_the_example")
        << ""
        << "p" << false << worked
        << "CREATE PROCEDURE `p`(IN `a` INT, OUT `b` VARCHAR(255))\n" + body;
    QTest::newRow("procedure_without_rows")
        << ""
        << "p" << false << QList<RoutineParam>{} << "CREATE PROCEDURE `p`()\n" + body;
    // The name is trimmed at both ends; inner spaces stay inside the backticks.
    QTest::newRow("name_trimmed_inner_blanks_kept")
        << ""
        << "  my proc  " << false << QList<RoutineParam>{}
        << "CREATE PROCEDURE `my proc`()\n" + body;
    // A backtick inside a name is doubled, both in the routine name and in a parameter name.
    QTest::newRow("backticks_doubled")
        << ""
        << "a`b" << false << QList<RoutineParam>{{"x`y", "INT", "255", "INOUT"}}
        << "CREATE PROCEDURE `a``b`(INOUT `x``y` INT)\n" + body;
    QTest::newRow("quotes_stay_inside_backticks")
        << ""
        << "it's \"q\"" << true << QList<RoutineParam>{{"o'k", "TEXT", "50", "IN"}}
        << "CREATE FUNCTION `it's \"q\"`(`o'k` TEXT)\n" + functionBody;
    // A name made of a blank is not empty, so its row is kept.
    QTest::newRow("blank_name_is_a_name")
        << ""
        << "p" << false << QList<RoutineParam>{{" ", "BOOL", "255", "IN"}}
        << "CREATE PROCEDURE `p`(IN ` ` BOOL)\n" + body;
    QTest::newRow("decimal_precision_and_scale")
        << ""
        << "p" << false << QList<RoutineParam>{{"price", "DECIMAL", "10,2", "IN"}}
        << "CREATE PROCEDURE `p`(IN `price` DECIMAL(10,2))\n" + body;
    // DECIMAL without a length gets 10,2.
    QTest::newRow("decimal_without_length")
        << ""
        << "p" << false << QList<RoutineParam>{{"price", "DECIMAL", "", "IN"}}
        << "CREATE PROCEDURE `p`(IN `price` DECIMAL(10,2))\n" + body;
    // Only VARCHAR and DECIMAL take a length; VARCHAR keeps even "0", since it is not empty.
    QTest::newRow("length_only_for_varchar_and_decimal")
        << ""
        << "p" << false
        << QList<RoutineParam>{{"t", "TEXT", "50", "IN"},
                               {"d", "DATETIME", "6", "OUT"},
                               {"v", "VARCHAR", "0", "IN"}}
        << "CREATE PROCEDURE `p`(IN `t` TEXT, OUT `d` DATETIME, IN `v` VARCHAR(0))\n" + body;
    QTest::newRow("qualified_by_its_database")
        << "shop"
        << "p" << false << QList<RoutineParam>{{"a", "INT", "255", "IN"}}
        << "CREATE PROCEDURE `shop`.`p`(IN `a` INT)\n" + body;
    QTest::newRow("function_qualified_by_its_database")
        << "shop"
        << "f" << true << QList<RoutineParam>{} << "CREATE FUNCTION `shop`.`f`()\n" + functionBody;
    // The database name is escaped like the routine's, and its dot stays inside the backticks.
    QTest::newRow("database_name_escaped_like_the_routine")
        << "my`db.x"
        << " a`b " << false << QList<RoutineParam>{}
        << "CREATE PROCEDURE `my``db.x`.`a``b`()\n" + body;
}

void tst_FunctionWizard::buildSql()
{
    QFETCH(QString, db);
    QFETCH(QString, name);
    QFETCH(bool, isFunction);
    QFETCH(QList<RoutineParam>, params);
    QFETCH(QString, sql);

    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    // dbName is set before the SQL is built, so it qualifies the routine name.
    wizard->setProperty("dbName", db);
    FunctionWizardDriver driver(wizard);
    driver.setRoutine(name, isFunction);
    driver.addParams(params);
    QCOMPARE(driver.buildSql(), sql);
}

void tst_FunctionWizard::startsOnRoutineType()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    QCOMPARE(wizard->title(), QStringLiteral("Function Wizard"));
    QCOMPARE(wizard->size(), QSize(660, 560));
    QCOMPARE(wizard->minimumSize(), QSize(580, 480));
    QCOMPARE(wizard->modality(), Qt::ApplicationModal);
    QCOMPARE(wizard->property("pageIndex").toInt(), 0);
    QCOMPARE(textOf(wizard, "routineNameField"), QString());
    QCOMPARE(itemNamed(wizard, "routineNameField")->property("placeholderText").toString(),
             QStringLiteral("my_routine"));
    QVERIFY(itemNamed(wizard, "procedureRadio")->property("checked").toBool());
    QVERIFY(!itemNamed(wizard, "functionRadio")->property("checked").toBool());
    QVERIFY(!itemNamed(wizard, "backButton")->isVisible());
    QCOMPARE(textOf(wizard, "nextButton"), QStringLiteral("Next \u2192"));
    // Next stays disabled while the name is empty.
    QVERIFY(!itemNamed(wizard, "nextButton")->isEnabled());

    // Exactly one kind is always chosen; clicking the chosen one keeps it.
    click(wizard, itemNamed(wizard, "functionRadio"));
    QVERIFY(itemNamed(wizard, "functionRadio")->property("checked").toBool());
    QVERIFY(!itemNamed(wizard, "procedureRadio")->property("checked").toBool());
    click(wizard, itemNamed(wizard, "functionRadio"));
    QVERIFY(itemNamed(wizard, "functionRadio")->property("checked").toBool());
}

void tst_FunctionWizard::nextNeedsAName()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    QQuickItem *next = itemNamed(wizard, "nextButton");
    // A name of spaces only counts as no name; appending "x" gives "   x", which enables Next.
    typeText(wizard, itemNamed(wizard, "routineNameField"), QStringLiteral("   "));
    QVERIFY(!next->isEnabled());
    typeText(wizard, itemNamed(wizard, "routineNameField"), QStringLiteral("x"));
    QVERIFY(next->isEnabled());
    click(wizard, next);
    QCOMPARE(wizard->property("pageIndex").toInt(), 1);
    QVERIFY(itemNamed(wizard, "backButton")->isVisible());
}

void tst_FunctionWizard::parametersAddAndRemoveAtTheEnd()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    wizard->setProperty("pageIndex", 1);
    FunctionWizardDriver driver(wizard);
    QQuickItem *remove = itemNamed(wizard, "removeParamButton");
    // Remove is disabled while there are no rows.
    QVERIFY(!remove->isEnabled());

    for (int i = 0; i < 3; ++i)
        clickNamed(wizard, "addParamButton");
    QCOMPARE(driver.params()->property("count").toInt(), 3);
    // The model count updates at once, but the editors appear only when the delegates are made.
    QTRY_COMPARE(itemsNamed(wizard->contentItem(), "nameEditor").size(), 3);
    QQuickItem *firstName = itemsNamed(wizard->contentItem(), "nameEditor").at(0);
    QCOMPARE(firstName->property("placeholderText").toString(), QStringLiteral("param_name"));
    QCOMPARE(firstName->property("text").toString(), QString());
    // A new row has an empty name, type INT, length 255 and mode IN.
    QCOMPARE(itemNamed(wizard, "typeEditor")->property("currentText").toString(),
             QStringLiteral("INT"));
    QCOMPARE(itemNamed(wizard, "lengthEditor")->property("text").toString(), QStringLiteral("255"));
    QCOMPARE(itemNamed(wizard, "modeEditor")->property("currentText").toString(),
             QStringLiteral("IN"));

    // "−" takes the last row, wherever the focus is.
    typeText(wizard, firstName, QStringLiteral("first"));
    // Remove drops the third row even though the first has focus. The second row's empty name
    // keeps it out of the SQL, so only `first` remains.
    click(wizard, remove);
    QCOMPARE(driver.params()->property("count").toInt(), 2);
    driver.setRoutine(QStringLiteral("p"), false);
    QCOMPARE(driver.buildSql(), "CREATE PROCEDURE `p`(IN `first` INT)\n" + body);
}

void tst_FunctionWizard::previewIsBuiltWhenLeavingParameters()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    FunctionWizardDriver driver(wizard);
    driver.setRoutine(QStringLiteral("p"), false);
    clickNamed(wizard, "nextButton");
    driver.addParams({{"a", "INT", "255", "IN"}});
    // Leaving Parameters builds the preview and turns Next into Create.
    clickNamed(wizard, "nextButton");
    QCOMPARE(wizard->property("pageIndex").toInt(), 2);
    QCOMPARE(textOf(wizard, "nextButton"), QStringLiteral("Create"));
    QCOMPARE(textOf(wizard, "codePreview"), "CREATE PROCEDURE `p`(IN `a` INT)\n" + body);

    // Back alone keeps an edited preview; leaving Parameters again builds it anew.
    itemNamed(wizard, "codePreview")->setProperty("text", QStringLiteral("edited"));
    clickNamed(wizard, "backButton");
    QCOMPARE(wizard->property("pageIndex").toInt(), 1);
    QCOMPARE(textOf(wizard, "codePreview"), QStringLiteral("edited"));
    // Back to the first page, switching to a function, then forward twice rebuilds the preview
    // without modes.
    clickNamed(wizard, "backButton");
    clickNamed(wizard, "functionRadio");
    clickNamed(wizard, "nextButton");
    clickNamed(wizard, "nextButton");
    QCOMPARE(textOf(wizard, "codePreview"), "CREATE FUNCTION `p`(`a` INT)\n" + functionBody);
    QCOMPARE(itemNamed(wizard, "codePreview")->property("textFormat").toInt(), int(Qt::PlainText));
}

void tst_FunctionWizard::stepRowFollowsThePage()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    for (int page = 0; page < 3; ++page) {
        wizard->setProperty("pageIndex", page);
        for (int step = 0; step < 3; ++step) {
            QQuickItem *group =
                itemNamed(wizard, QByteArray("step" + QByteArray::number(step)).constData());
            QQuickItem *circle = itemNamed(group, "circle");
            // On page 1, for example, step 0 is done (success fill and a tick), step 1 is current
            // (accent fill and "2"), and step 2 is pending (bgControl fill, border and "3"). A
            // connector shows from step 1 on and is accent once the page has reached it.
            const bool done = step < page, current = step == page;
            QCOMPARE(itemNamed(group, "connector")->isVisible(), step > 0);
            if (step > 0)
                QCOMPARE(itemNamed(group, "connector")->property("color").value<QColor>(),
                         step <= page ? accent : border);
            QTRY_COMPARE(circle->property("color").value<QColor>(), done      ? success
                                                                    : current ? accent
                                                                              : bgControl);
            QCOMPARE(QmlTestHost::colour(circle, "border.color"),
                     step <= page ? QColor(Qt::transparent) : border);
            QCOMPARE(circle->childItems().at(0)->property("text").toString(),
                     done ? QStringLiteral("\u2713") : QString::number(step + 1));
            QCOMPARE(itemNamed(group, "label")->property("color").value<QColor>(),
                     current ? textPrimary : textMuted);
        }
        // The third step's label text starts with a space.
        QCOMPARE(itemNamed(wizard, "step2")->childItems().at(2)->property("text").toString(),
                 QStringLiteral(" Code Preview"));
    }
}

void tst_FunctionWizard::typeChangeKeepsLengthsValid()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    wizard->setProperty("pageIndex", 1);
    FunctionWizardDriver driver(wizard);
    driver.setRoutine(QStringLiteral("p"), false);
    clickNamed(wizard, "addParamButton");
    QQuickItem *type = nullptr;
    QTRY_VERIFY((type = itemNamed(wizard, "typeEditor")));
    QQuickItem *name = itemNamed(wizard, "nameEditor");
    QQuickItem *length = itemNamed(wizard, "lengthEditor");
    typeText(wizard, name, QStringLiteral("n"));

    // The untouched default length follows the type; a typed one stays.
    type->setProperty("currentIndex", 5);
    QCOMPARE(length->property("text").toString(), QStringLiteral("10,2"));
    QCOMPARE(driver.buildSql(), "CREATE PROCEDURE `p`(IN `n` DECIMAL(10,2))\n" + body);
    type->setProperty("currentIndex", 1);
    QCOMPARE(length->property("text").toString(), QStringLiteral("255"));
    length->setProperty("text", QStringLiteral("40"));
    type->setProperty("currentIndex", 5);
    QCOMPARE(driver.buildSql(), "CREATE PROCEDURE `p`(IN `n` DECIMAL(40))\n" + body);
}

void tst_FunctionWizard::rowsMadeAgainShowStoredValues()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    wizard->setProperty("pageIndex", 1);
    FunctionWizardDriver driver(wizard);
    QList<RoutineParam> rows;
    const QStringList types = {"INT", "VARCHAR", "TEXT", "DATE", "DATETIME", "DECIMAL", "BOOL"};
    const QStringList modes = {"IN", "OUT", "INOUT"};
    // Rows cycle types by i % 7 and modes by i % 3, with i as length; row 8, for instance, is p8,
    // VARCHAR, "8", OUT.
    for (int i = 0; i < 40; ++i)
        rows.append(
            {QStringLiteral("p%1").arg(i), types.at(i % 7), QString::number(i), modes.at(i % 3)});
    driver.addParams(rows);
    driver.setRoutine(QStringLiteral("r"), false);
    // The SQL taken before scrolling shows that remaking delegates leaves the stored rows
    // unchanged.
    const QString before = driver.buildSql();

    // Scroll to the end and back, so that the first rows are made again.
    QQuickItem *list = itemNamed(wizard, "paramList");
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
    QTRY_VERIFY(list->property("atYEnd").toBool());
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtBeginning"));
    QTRY_VERIFY(list->property("atYBeginning").toBool());
    QCOMPARE(driver.buildSql(), before);

    int shown = 0;
    // Children without an index or a type editor are not parameter rows and are skipped; at least
    // 7 rows must be checked against their stored values.
    for (QQuickItem *row : itemsBelow(QmlTestHost::item(list, "contentItem"))) {
        const QVariant index = row->property("index");
        if (!row->isVisible() || !index.isValid() || !itemNamed(row, "typeEditor"))
            continue;
        ++shown;
        const RoutineParam &stored = rows.at(index.toInt());
        QCOMPARE(itemNamed(row, "nameEditor")->property("text").toString(), stored.name);
        QCOMPARE(itemNamed(row, "typeEditor")->property("currentText").toString(), stored.type);
        QCOMPARE(itemNamed(row, "lengthEditor")->property("text").toString(), stored.length);
        QCOMPARE(itemNamed(row, "modeEditor")->property("currentText").toString(), stored.mode);
    }
    QVERIFY(shown >= 7);
}

void tst_FunctionWizard::createHandsTheTextOver()
{
    WizardControllerDouble controller;
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host, &controller);
    QVERIFY(wizard);
    FinishedProbe probe(wizard);
    wizard->setProperty("pageIndex", 2);
    itemNamed(wizard, "codePreview")
        ->setProperty("text", QStringLiteral("CREATE PROCEDURE x() BEGIN END"));
    clickNamed(wizard, "nextButton");
    // The preview text reaches the controller unchanged. finished(true) is emitted while the
    // window still shows, and the window then hides.
    QCOMPARE(controller.calls,
             QStringList{QStringLiteral("executeRoutineSql:CREATE PROCEDURE x() BEGIN END")});
    QCOMPARE(probe.results, QList<bool>{true});
    QCOMPARE(probe.shownAtEmission, QList<bool>{true});
    QVERIFY(!wizard->isVisible());
}

void tst_FunctionWizard::failedCreateKeepsTheWizardOpen()
{
    WizardControllerDouble controller;
    // A false result makes Create fail; the markup in lastError must later show as literal text.
    controller.routineResult = false;
    controller.lastError = QStringLiteral("Query failed: <b>No RETURN found</b>");
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host, &controller);
    QVERIFY(wizard);
    FinishedProbe probe(wizard);
    wizard->setProperty("pageIndex", 2);
    itemNamed(wizard, "codePreview")->setProperty("text", QStringLiteral("CREATE FUNCTION f()"));
    QQuickItem *error = itemNamed(wizard, "errorText");
    QVERIFY(!error->isVisible());

    clickNamed(wizard, "nextButton");
    QCOMPARE(controller.calls.size(), 1);
    QCOMPARE(probe.results, QList<bool>{false});
    QVERIFY(wizard->isVisible());
    // On failure the wizard stays on the preview page with its text kept and shows the error with
    // a fixed prefix.
    QCOMPARE(wizard->property("pageIndex").toInt(), 2);
    QCOMPARE(textOf(wizard, "codePreview"), QStringLiteral("CREATE FUNCTION f()"));
    QVERIFY(error->isVisible());
    QCOMPARE(error->property("text").toString(),
             QStringLiteral("Could not create the routine: Query failed: <b>No RETURN found</b>"));
    QCOMPARE(error->property("textFormat").toInt(), int(Qt::PlainText));

    // Mending the text clears the message; a second try goes through.
    itemNamed(wizard, "codePreview")->setProperty("text", QStringLiteral("CREATE FUNCTION g()"));
    // Any edit of the preview hides the error.
    QVERIFY(!error->isVisible());
    controller.routineResult = true;
    clickNamed(wizard, "nextButton");
    QCOMPARE(probe.results, (QList<bool>{false, true}));
    QVERIFY(!wizard->isVisible());
}

void tst_FunctionWizard::createNeedsControllerAndText()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    FinishedProbe probe(wizard);
    // An opener that jumps to the last page finds an empty preview.
    wizard->setProperty("pageIndex", 2);
    QQuickItem *create = itemNamed(wizard, "nextButton");
    QCOMPARE(create->property("text").toString(), QStringLiteral("Create"));
    // With an empty preview and no controller, Create is disabled.
    QVERIFY(!create->isEnabled());

    itemNamed(wizard, "codePreview")
        ->setProperty("text", QStringLiteral("CREATE PROCEDURE x() BEGIN END"));
    // Text alone is not enough without a controller; clicking does nothing and emits no finished.
    QVERIFY(!create->isEnabled());
    click(wizard, create);
    QVERIFY(wizard->isVisible());
    QCOMPARE(probe.results, QList<bool>());

    WizardControllerDouble controller;
    wizard->setProperty("controller", QVariant::fromValue<QObject *>(&controller));
    // A controller enables Create, but text of blanks and newlines disables it again.
    QVERIFY(create->isEnabled());
    itemNamed(wizard, "codePreview")->setProperty("text", QStringLiteral("  \n "));
    QVERIFY(!create->isEnabled());
}

void tst_FunctionWizard::cancelAndCloseCallNothing()
{
    WizardControllerDouble controller;
    // On each page, Cancel hides the wizard, and showing it again finds the same page; neither
    // Cancel nor close emits finished or calls the controller.
    for (int page = 0; page < 3; ++page) {
        QmlTestHost host;
        QQuickWindow *wizard = openWizard(host, &controller);
        QVERIFY(wizard);
        FinishedProbe probe(wizard);
        wizard->setProperty("pageIndex", page);
        clickNamed(wizard, "cancelButton");
        QVERIFY(!wizard->isVisible());
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard));
        // Closing resets nothing.
        QCOMPARE(wizard->property("pageIndex").toInt(), page);
        wizard->close();
        QCOMPARE(probe.results, QList<bool>());
    }
    QCOMPARE(controller.calls, QStringList());
}

QTEST_MAIN(tst_FunctionWizard)
#include "tst_FunctionWizard.moc"
