/*
 * Loads the New Database QML window from its resource URL and drives it the way a user would:
 * typing a name, choosing a charset and collation, and pressing OK or Cancel. DialogHost owns the
 * window, the engine host it was created on, and a NewDatabasePreview that is handed to the window
 * as its statement source. The helpers find controls by objectName on every call and read or write
 * their QML properties directly. Each test builds a fresh DialogHost, so no dialog state carries
 * from one test to the next.
 */
#include "NewDatabasePreview.h"
#include "NewDatabaseSql.h"
#include "QmlTestHost.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Every DialogHost creates its window from this resource URL.
const QUrl dialogUrl(QStringLiteral("qrc:/src/qml/dialogs/NewDatabaseDialog.qml"));

// One New Database window with its statement source, on an engine that sees the module as the
// application's engine does.
class DialogHost
{
public:
    // If the root object is missing or is not a QQuickWindow, window stays empty and the
    // component's errors are printed; windowProperties is the test that checks window before using
    // it.
    DialogHost()
    {
        QQmlComponent component(host.engine(), dialogUrl);
        // The unique_ptr takes ownership of the object that create() returns, so the window is
        // deleted with the host.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window) {
            qWarning().noquote() << component.errorString();
            return;
        }
        // The preview is handed over only after create() has returned, as a QObject pointer
        // wrapped in a QVariant.
        window->setProperty("statementSource", QVariant::fromValue<QObject *>(&preview));
    }

    // Callers dereference the result without checking it, so every name passed in must exist as an
    // objectName in the dialog's QML.
    QObject *find(const char *name) const
    {
        return QmlTestHost::findItem(window->contentItem(), QString::fromLatin1(name));
    }
    QString text(const char *name) const { return find(name)->property("text").toString(); }
    // Writes the text property directly instead of sending key events, so the dialog can react
    // only through what is bound to that property.
    void setName(const QString &name) const { find("nameField")->setProperty("text", name); }
    void chooseCharset(const QString &charset) const
    {
        // Turns the name into its row in the shared charset table and selects that row. This
        // assumes the combo lists the charsets in the table's order, which
        // offersTheSharedCharsetTable checks.
        const int index = newDatabaseCharsetIndex(charset);
        find("charsetCombo")->setProperty("currentIndex", index);
    }
    QString current(const char *combo) const
    {
        return find(combo)->property("currentText").toString();
    }
    QStringList entries(const char *combo) const
    {
        return find(combo)->property("model").toStringList();
    }
    bool okEnabled() const { return find("okButton")->property("enabled").toBool(); }
    // This is the window's own previewSql property. nameDecidesOkAndPreview also reads the text
    // shown in previewArea, so the two can be compared.
    QString previewSql() const { return window->property("previewSql").toString(); }
    void press(const char *button) const
    {
        // Emits clicked through the meta-object rather than sending a mouse event. A failed
        // QVERIFY here returns only from press; the test has already failed but carries on
        // running.
        QVERIFY(QMetaObject::invokeMethod(find(button), "clicked"));
    }

    // Linear search that returns the first row whose name matches, or -1 for an unknown charset.
    static int newDatabaseCharsetIndex(const QString &charset)
    {
        const QList<NewDatabaseCharset> &charsets = newDatabaseCharsets();
        for (int i = 0; i < charsets.size(); ++i) {
            if (charsets[i].name == charset)
                return i;
        }
        return -1;
    }

    // Members are destroyed in reverse order: the window goes first, then the engine host, then
    // the preview. The window therefore never outlives the engine it was created on or the
    // statement source it points to.
    NewDatabasePreview preview;
    QmlTestHost host;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

class tst_QmlNewDatabaseDialog : public QObject
{
    Q_OBJECT

private slots:
    void windowProperties();
    void offersTheSharedCharsetTable();
    void charsetChoiceSelectsItsFirstCollation();
    void nameDecidesOkAndPreview_data();
    void nameDecidesOkAndPreview();
    void okHandsOverWhatThePreviewShows();
    void cancelRejects();
};

// Checks the window's fixed attributes before it is shown, then checks the defaults once it is
// exposed: the first of two tabs, and utf8mb4 with utf8mb4_unicode_ci.
void tst_QmlNewDatabaseDialog::windowProperties()
{
    DialogHost dialog;
    QVERIFY(dialog.window);
    QCOMPARE(dialog.window->title(), "New Database");
    QCOMPARE(dialog.window->size(), QSize(500, 360));
    QCOMPARE(dialog.window->minimumSize(), QSize(420, 320));
    QCOMPARE(dialog.window->modality(), Qt::ApplicationModal);
    QVERIFY(dialog.window->flags().testFlag(Qt::Dialog));
    QVERIFY(dialog.window->flags().testFlag(Qt::WindowCloseButtonHint));
    // The opener shows the window; it does not show itself.
    QVERIFY(!dialog.window->isVisible());

    dialog.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.window.get()));
    QCOMPARE(dialog.find("tabBar")->property("currentIndex").toInt(), 0);
    QCOMPARE(dialog.find("tabBar")->property("count").toInt(), 2);
    QCOMPARE(dialog.current("charsetCombo"), "utf8mb4");
    QCOMPARE(dialog.current("collationCombo"), "utf8mb4_unicode_ci");
    QCOMPARE(dialog.find("nameField")->property("placeholderText").toString(), "my_database");
}

void tst_QmlNewDatabaseDialog::offersTheSharedCharsetTable()
{
    DialogHost dialog;
    // Builds the expected combo entries from the shared table. While doing so it checks each
    // charset's collations in collationMap against the table.
    QStringList charsets;
    for (const NewDatabaseCharset &charset : newDatabaseCharsets()) {
        charsets.append(charset.name);
        QCOMPARE(dialog.window->property("collationMap").toMap().value(charset.name).toStringList(),
                 charset.collations);
    }
    QCOMPARE(dialog.entries("charsetCombo"), charsets);
    // Comparing sizes as well shows that collationMap has no keys beyond the table's charsets.
    QCOMPARE(dialog.window->property("collationMap").toMap().size(), charsets.size());
}

void tst_QmlNewDatabaseDialog::charsetChoiceSelectsItsFirstCollation()
{
    DialogHost dialog;
    // Choosing a charset selects the first of its collations. Going back to ascii selects
    // ascii_general_ci again rather than the ascii_bin picked earlier.
    dialog.chooseCharset("ascii");
    QCOMPARE(dialog.entries("collationCombo"), QStringList({"ascii_general_ci", "ascii_bin"}));
    QCOMPARE(dialog.current("collationCombo"), "ascii_general_ci");
    dialog.find("collationCombo")->setProperty("currentIndex", 1);
    QCOMPARE(dialog.current("collationCombo"), "ascii_bin");
    // The preview's last two lines follow the collation combo as soon as its index changes.
    QVERIFY(dialog.previewSql().endsWith("CHARACTER SET ascii\nCOLLATE ascii_bin;"));
    dialog.chooseCharset("latin1");
    QCOMPARE(dialog.current("collationCombo"), "latin1_swedish_ci");
    dialog.chooseCharset("ascii");
    QCOMPARE(dialog.current("collationCombo"), "ascii_general_ci");
}

void tst_QmlNewDatabaseDialog::nameDecidesOkAndPreview_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("head");

    // With an empty or blank-only name, OK is disabled and the preview falls back to the
    // `database_name` placeholder.
    QTest::newRow("empty") << "" << false << "CREATE DATABASE `database_name`";
    QTest::newRow("blanks") << " \t " << false << "CREATE DATABASE `database_name`";
    QTest::newRow("trimmed") << "  shop  " << true << "CREATE DATABASE `shop`";
    // A backtick inside the name is doubled in the quoted identifier, and markup is kept character
    // for character.
    QTest::newRow("backtick") << "a`b" << true << "CREATE DATABASE `a``b`";
    QTest::newRow("markup") << "<b>x</b>&lt;" << true << "CREATE DATABASE `<b>x</b>&lt;`";
}

void tst_QmlNewDatabaseDialog::nameDecidesOkAndPreview()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, head);
    DialogHost dialog;
    dialog.setName(typed);
    QCOMPARE(dialog.okEnabled(), ok);
    // The default charset and collation take two more lines, each separated by a newline.
    const QString expected = head + "\nCHARACTER SET utf8mb4\nCOLLATE utf8mb4_unicode_ci;";
    QCOMPARE(dialog.previewSql(), expected);
    // The preview page shows the statement as text, character for character.
    QObject *area = dialog.find("previewArea");
    QCOMPARE(area->property("text").toString(), expected);
    // Comparing lengths as well as text shows that previewArea holds exactly the statement, with
    // nothing added around it.
    QCOMPARE(area->property("length").toInt(), expected.size());
}

void tst_QmlNewDatabaseDialog::okHandsOverWhatThePreviewShows()
{
    DialogHost dialog;
    dialog.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.window.get()));
    // The surrounding blanks test trimming and the backtick tests escaping. Index 2 of latin1's
    // collations is expected to be latin1_bin, as checked below.
    dialog.setName("  sales`2024  ");
    dialog.chooseCharset("latin1");
    dialog.find("collationCombo")->setProperty("currentIndex", 2);
    QSignalSpy accepted(dialog.window.get(), SIGNAL(accepted(QString, QString, QString, QString)));
    QSignalSpy rejected(dialog.window.get(), SIGNAL(rejected()));

    dialog.press("okButton");
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(rejected.size(), 0);
    const QList<QVariant> arguments = accepted.first();
    // The name is handed over trimmed but not escaped; only the statement doubles the backtick.
    QCOMPARE(arguments.value(0).toString(), "sales`2024");
    QCOMPARE(arguments.value(1).toString(), "latin1");
    QCOMPARE(arguments.value(2).toString(), "latin1_bin");
    QCOMPARE(arguments.value(3).toString(), dialog.text("previewArea"));
    // The statement handed over matches both the text on the preview page and newDatabaseStatement
    // in its Lines layout, which ties the dialog to the shared SQL builder.
    QCOMPARE(arguments.value(3).toString(),
             newDatabaseStatement("sales`2024", "latin1", "latin1_bin", StatementLayout::Lines));
    // The dialog hides itself after accepting.
    QVERIFY(!dialog.window->isVisible());
}

// Cancel emits rejected exactly once, emits no accepted, and hides the window.
void tst_QmlNewDatabaseDialog::cancelRejects()
{
    DialogHost dialog;
    dialog.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.window.get()));
    dialog.setName("shop");
    QSignalSpy accepted(dialog.window.get(), SIGNAL(accepted(QString, QString, QString, QString)));
    QSignalSpy rejected(dialog.window.get(), SIGNAL(rejected()));
    dialog.press("cancelButton");
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(accepted.size(), 0);
    QVERIFY(!dialog.window->isVisible());
}

QTEST_MAIN(tst_QmlNewDatabaseDialog)
#include "tst_QmlNewDatabaseDialog.moc"
