/*
 * Drives the Qt Widgets dialog for creating a database through its named child widgets and checks
 * its window, its charset and collation combos, the read-only SQL preview, the statement it
 * returns and its theme-driven style sheet. Form looks up the four children by object name, so
 * every test builds a fresh dialog and then a Form over it. initTestCase sets the shared
 * ThemeManager to dark before any test runs, and themeSwitchRestyles puts it back to dark at its
 * end, so the other tests all see the same theme. The expected collation lists are checked against
 * newDatabaseCharsets(), the table that the statement tests share.
 */
#include "NewDatabaseDialog.h"
#include "NewDatabaseSql.h"
#include "ThemeManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

namespace {

// Each pointer is null when the dialog has no child of that name and type. The tests dereference
// them without checking, so a renamed widget stops the test at its first use rather than failing a
// comparison.
struct Form
{
    explicit Form(NewDatabaseDialog &dialog)
        : name(dialog.findChild<QLineEdit *>("nameEdit"))
        , charset(dialog.findChild<QComboBox *>("charsetCombo"))
        , collation(dialog.findChild<QComboBox *>("collationCombo"))
        , preview(dialog.findChild<QTextEdit *>("previewEdit"))
    {}

    // Reads the items in display order, so a comparison with a QStringList also checks their
    // order.
    QStringList collations() const
    {
        QStringList items;
        for (int i = 0; i < collation->count(); ++i)
            items.append(collation->itemText(i));
        return items;
    }

    QLineEdit *name;
    QComboBox *charset;
    QComboBox *collation;
    QTextEdit *preview;
};

} // namespace

class tst_NewDatabaseDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWithTheFirstCharsetAndCollation();
    void charsetChoiceListsItsCollations();
    void nameGivesStatementAndPreview_data();
    void nameGivesStatementAndPreview();
    void okAcceptsWhatever();
    void themeSwitchRestyles();
};

// Test mode keeps QStandardPaths away from the user's real locations. The theme is set dark here
// because themeSwitchRestyles reads the dark sheet first and expects to end on it again.
void tst_NewDatabaseDialog::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    ThemeManager::instance()->setIsDark(true);
}

// Checks the defaults: the first charset, utf8mb4, is selected with utf8mb4_unicode_ci, and the
// preview shows the name database_name while the name field is empty.
void tst_NewDatabaseDialog::opensWithTheFirstCharsetAndCollation()
{
    NewDatabaseDialog dialog;
    const Form form(dialog);
    QCOMPARE(dialog.windowTitle(), "New Database");
    QCOMPARE(dialog.size(), QSize(500, 350));
    QStringList charsets;
    for (int i = 0; i < form.charset->count(); ++i)
        charsets.append(form.charset->itemText(i));
    QCOMPARE(charsets, QStringList({"utf8mb4", "utf8", "latin1", "ascii"}));
    QCOMPARE(form.charset->currentText(), "utf8mb4");
    QCOMPARE(form.collation->currentText(), "utf8mb4_unicode_ci");
    QCOMPARE(form.preview->toPlainText(),
             "CREATE DATABASE `database_name`\nCHARACTER SET utf8mb4\nCOLLATE utf8mb4_unicode_ci;");
    QVERIFY(form.preview->isReadOnly());
    QStringList tabs;
    // findChild without a name returns one QTabWidget child, so this relies on the dialog having a
    // single one.
    auto *tabWidget = dialog.findChild<QTabWidget *>();
    for (int i = 0; i < tabWidget->count(); ++i)
        tabs.append(tabWidget->tabText(i));
    QCOMPARE(tabs, QStringList({"General", "SQL Preview"}));
}

// Choosing a charset refills the collation combo and selects its first entry. Going from latin1
// back to ascii shows that the earlier pick of ascii_bin is not remembered. getStartSql gives the
// one-line form with an empty name between the backticks, while the preview shows database_name.
void tst_NewDatabaseDialog::charsetChoiceListsItsCollations()
{
    NewDatabaseDialog dialog;
    const Form form(dialog);
    form.charset->setCurrentText("ascii");
    QCOMPARE(form.collations(), QStringList({"ascii_general_ci", "ascii_bin"}));
    QCOMPARE(form.collation->currentText(), "ascii_general_ci");
    form.collation->setCurrentText("ascii_bin");
    QVERIFY(form.preview->toPlainText().endsWith("COLLATE ascii_bin;"));
    form.charset->setCurrentText("latin1");
    QCOMPARE(form.collation->currentText(), "latin1_swedish_ci");
    form.charset->setCurrentText("ascii");
    QCOMPARE(form.collation->currentText(), "ascii_general_ci");
    QCOMPARE(dialog.getStartSql(),
             "CREATE DATABASE `` CHARACTER SET ascii COLLATE ascii_general_ci");
    // Every list matches the table the QML window and the statement checks share.
    for (const NewDatabaseCharset &charset : newDatabaseCharsets()) {
        // On the combo, setCurrentText selects the item with that text, which triggers the same
        // refill as a user's choice.
        form.charset->setCurrentText(charset.name);
        QCOMPARE(form.collations(), charset.collations);
    }
}

// Each row gives the keystrokes, the trimmed name getDatabaseName should return, and the first
// line of the preview. The expected statement is derived in the test by doubling backticks, so the
// backtick row expects x``y in both the statement and the preview.
void tst_NewDatabaseDialog::nameGivesStatementAndPreview_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("previewHead");

    QTest::newRow("empty") << ""
                           << ""
                           << "CREATE DATABASE `database_name`";
    QTest::newRow("blank") << "   "
                           << ""
                           << "CREATE DATABASE `database_name`";
    QTest::newRow("spaces_around") << "  db  "
                                   << "db"
                                   << "CREATE DATABASE `db`";
    QTest::newRow("space_inside") << "a b"
                                  << "a b"
                                  << "CREATE DATABASE `a b`";
    QTest::newRow("backtick") << "x`y"
                              << "x`y"
                              << "CREATE DATABASE `x``y`";
    // Markup stays text: the preview shows what runs, not what a browser would render.
    QTest::newRow("entity") << "a&lt;b"
                            << "a&lt;b"
                            << "CREATE DATABASE `a&lt;b`";
    QTest::newRow("tags") << "<b>x</b>"
                          << "<b>x</b>"
                          << "CREATE DATABASE `<b>x</b>`";
}

void tst_NewDatabaseDialog::nameGivesStatementAndPreview()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, previewHead);
    NewDatabaseDialog dialog;
    const Form form(dialog);
    // keyClicks sends one key event per character, so the name goes through the line edit's
    // text-change handling just as typing would.
    QTest::keyClicks(form.name, typed);

    QCOMPARE(dialog.getDatabaseName(), name);
    // Example: typed x`y gives CREATE DATABASE `x``y` CHARACTER SET utf8mb4 COLLATE
    // utf8mb4_unicode_ci. Blank input gives an empty name between the backticks, not
    // database_name.
    QCOMPARE(dialog.getStartSql(), "CREATE DATABASE `" + QString(name).replace("`", "``") +
                                       "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    QCOMPARE(form.preview->toPlainText(),
             previewHead + "\nCHARACTER SET utf8mb4\nCOLLATE utf8mb4_unicode_ci;");
}

// OK stays enabled with an empty name, so accepting leaves an empty database name. The second
// dialog checks that Cancel rejects.
void tst_NewDatabaseDialog::okAcceptsWhatever()
{
    NewDatabaseDialog dialog;
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getDatabaseName(), QString());

    NewDatabaseDialog cancelled;
    cancelled.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

// Relies on initTestCase having set the theme to dark. Switching to light must change the sheet,
// and switching back must give exactly the same text, so the sheet depends only on the current
// theme and not on earlier switches.
void tst_NewDatabaseDialog::themeSwitchRestyles()
{
    NewDatabaseDialog dialog;
    const Form form(dialog);
    // The preview and everything in it: a fixed-width font on the theme's deepest ground.
    const QString preview = QStringLiteral(
        "#previewEdit, #previewEdit * { font-family: Consolas, monospace; background-color: ");
    const QString darkSheet = dialog.styleSheet();
    QVERIFY(darkSheet.contains("#1e1e1e")); // the dark base
    QVERIFY(darkSheet.contains(preview + "#121212;"));
    ThemeManager::instance()->setIsDark(false);
    QVERIFY(dialog.styleSheet() != darkSheet);
    QVERIFY(dialog.styleSheet().contains("#ffffff")); // the light base
    QVERIFY(dialog.styleSheet().contains(preview + "#f0f0f0;"));
    ThemeManager::instance()->setIsDark(true);
    QCOMPARE(dialog.styleSheet(), darkSheet);
}

QTEST_MAIN(tst_NewDatabaseDialog)
#include "tst_NewDatabaseDialog.moc"
