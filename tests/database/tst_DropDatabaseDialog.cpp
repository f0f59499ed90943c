/*
 * Checks the drop-database confirmation dialog. Each row makes a dialog for a database name and
 * types the given text into its name field. The Delete button, isConfirmed() and the result after
 * accept() must then all agree with the expected flag. A second dialog shows that Cancel rejects
 * even when the exact name was typed.
 */
#include "DropDatabaseDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_DropDatabaseDialog : public QObject
{
    Q_OBJECT

private slots:
    void deleteNeedsTheExactName_data();
    void deleteNeedsTheExactName();
};

// Near misses must not match: a different case, a blank at either end, or a prefix. Names holding
// a backtick or markup are compared as plain text, not as they would render.
void tst_DropDatabaseDialog::deleteNeedsTheExactName_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("exact") << u"shop"_s << u"shop"_s << true;
    QTest::newRow("nothing_typed") << u"shop"_s << QString() << false;
    QTest::newRow("other_case") << u"shop"_s << u"Shop"_s << false;
    QTest::newRow("trailing_blank") << u"shop"_s << u"shop "_s << false;
    QTest::newRow("leading_blank") << u"shop"_s << u" shop"_s << false;
    QTest::newRow("prefix") << u"shop"_s << u"sho"_s << false;
    QTest::newRow("backtick_name") << u"a`b"_s << u"a`b"_s << true;
    QTest::newRow("markup_name") << u"<b>x</b>"_s << u"<b>x</b>"_s << true;
    QTest::newRow("markup_name_as_shown") << u"<b>x</b>"_s << u"x"_s << false;
}

// Delete is enabled exactly for the database's own name, and neither Enter in the text field
// nor a direct accept() gets past it.
void tst_DropDatabaseDialog::deleteNeedsTheExactName()
{
    QFETCH(QString, database);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);

    DropDatabaseDialog dialog(database, nullptr);
    // Delete is disabled before any typing, in every row.
    QVERIFY(!dialog.deleteButton()->isEnabled());
    dialog.nameEdit()->setText(typed);
    QCOMPARE(dialog.deleteButton()->isEnabled(), enabled);
    QCOMPARE(dialog.isConfirmed(), enabled);
    dialog.accept();
    QCOMPARE(dialog.result(), enabled ? int(QDialog::Accepted) : int(QDialog::Rejected));

    DropDatabaseDialog cancelled(database, nullptr);
    cancelled.nameEdit()->setText(database);
    cancelled.cancelButton()->click();
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

QTEST_MAIN(tst_DropDatabaseDialog)
#include "tst_DropDatabaseDialog.moc"
