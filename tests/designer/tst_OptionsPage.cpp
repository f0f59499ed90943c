/*
 * Tests OptionsPage, which edits a table's engine, character set, collation and auto-increment
 * value, using hand-built collation catalogs in place of a server. Each Page pairs the page with a
 * DesignerLoads and a spy on edited. applyOptionsLoad feeds in the loaded options and a
 * CollationCatalog, and pendingClauses lists what a save would write. The tests check that a load
 * counts as no edit, that only changed options give clauses, and that values outside the built-in
 * lists are kept.
 */
#include "DesignerLoads.h"
#include "OptionsPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_OptionsPage : public QObject
{
    Q_OBJECT

private slots:
    void withoutServer();
    void loadedOptionsSaveNothing();
    void charsetChangeTakesItsDefaultCollation();
    void valuesOutsideTheLists();
    void autoIncrementTakesDigitsOnly();
};

namespace {

// Members are initialised in declaration order, so loads exists before the page takes its address
// and the page exists before the spy watches it.
struct Page
{
    DesignerLoads loads;
    OptionsPage page{u"db"_s, u"t"_s, nullptr, &loads};
    QSignalSpy edited{&page, &DesignerPage::edited};
};

QList<QString> items(const QComboBox *combo)
{
    QList<QString> texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// As the user picks an item from the list.
void choose(QComboBox *combo, const QString &text)
{
    // Picking through setCurrentIndex fires the same change a user's pick would. A failing
    // QVERIFY2 returns from this helper only, so the calling test carries on.
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

// The server's collations, as MariaDB 10.11 lists them (a few of each).
CollationCatalog serverCollations()
{
    // The third argument marks the set's default collation: utf8mb4_general_ci, utf8mb3_general_ci
    // and latin1_swedish_ci. charsetChangeTakesItsDefaultCollation relies on the latin1 entry.
    CollationCatalog catalog;
    catalog.add(u"utf8mb4"_s, u"utf8mb4_general_ci"_s, true);
    catalog.add(u"utf8mb4"_s, u"utf8mb4_bin"_s, false);
    catalog.add(u"utf8mb4"_s, u"utf8mb4_uca1400_ai_ci"_s, false);
    catalog.add(u"utf8mb3"_s, u"utf8mb3_general_ci"_s, true);
    catalog.add(u"utf8mb3"_s, u"utf8mb3_bin"_s, false);
    catalog.add(u"latin1"_s, u"latin1_bin"_s, false);
    catalog.add(u"latin1"_s, u"latin1_swedish_ci"_s, true);
    return catalog;
}

OptionsLoad load(const TableOptions &options)
{
    // The empty third member is the error text, so this models a successful load.
    return {options, serverCollations(), {}};
}

} // namespace

void tst_OptionsPage::withoutServer()
{
    Page p;
    // With no load, the charset list is commonTableCharsets and the collations come from a fixed
    // utf8mb4 list, not from a catalog.
    QCOMPARE(items(p.page.charsetCombo()), commonTableCharsets());
    QCOMPARE(p.page.charsetCombo()->currentText(), u"utf8mb4"_s);
    QCOMPARE(items(p.page.collationCombo()),
             (QList{u"utf8mb4_general_ci"_s, u"utf8mb4_unicode_ci"_s, u"utf8mb4_bin"_s}));
    QCOMPARE(p.page.collationCombo()->currentText(), u"utf8mb4_general_ci"_s);
    // Nothing was read, so nothing is saved.
    choose(p.page.engineCombo(), u"MyISAM"_s);
    // A change made before any options were read still yields no clause.
    QVERIFY(p.page.pendingClauses().isEmpty());
}

void tst_OptionsPage::loadedOptionsSaveNothing()
{
    Page p;
    // The fields are engine, charset, collation and auto-increment. The page shows utf8mb3 under
    // the name utf8, while its collations keep the utf8mb3 names.
    p.page.applyOptionsLoad(load({u"InnoDB"_s, u"utf8mb3"_s, u"utf8mb3_general_ci"_s, u"12"_s}));
    QVERIFY(p.page.optionsLoaded());
    QCOMPARE(p.page.charsetCombo()->currentText(), u"utf8"_s);
    // The collations come out in name order, bin first, even though the catalog added general_ci
    // first.
    QCOMPARE(items(p.page.collationCombo()), (QList{u"utf8mb3_bin"_s, u"utf8mb3_general_ci"_s}));
    QCOMPARE(p.page.collationCombo()->currentText(), u"utf8mb3_general_ci"_s);
    QCOMPARE(p.page.autoIncrementEdit()->text(), u"12"_s);
    QCOMPARE(p.edited.count(), 0);
    QVERIFY(p.page.pendingClauses().isEmpty());

    // A new collation writes a single CONVERT clause that names the charset as shown, utf8.
    choose(p.page.collationCombo(), u"utf8mb3_bin"_s);
    QCOMPARE(p.edited.count(), 1);
    QCOMPARE(p.page.pendingClauses(),
             QList{u"CONVERT TO CHARACTER SET utf8 COLLATE utf8mb3_bin"_s});

    // A failed reload makes the save write no option.
    p.page.applyOptionsLoad({{}, {}, u"gone"_s});
    // An error text empties the loaded state, so the earlier pending collation change is dropped
    // as well.
    QVERIFY(!p.page.optionsLoaded());
    QVERIFY(p.page.pendingClauses().isEmpty());
}

void tst_OptionsPage::charsetChangeTakesItsDefaultCollation()
{
    Page p;
    p.page.applyOptionsLoad(load({u"InnoDB"_s, u"utf8mb4"_s, u"utf8mb4_bin"_s, {}}));
    // Changing the charset refills the collations from the catalog and selects the one flagged as
    // default, instead of keeping any utf8mb4 collation.
    choose(p.page.charsetCombo(), u"latin1"_s);
    QCOMPARE(items(p.page.collationCombo()), (QList{u"latin1_bin"_s, u"latin1_swedish_ci"_s}));
    QCOMPARE(p.page.collationCombo()->currentText(), u"latin1_swedish_ci"_s);
    QVERIFY(p.edited.count() > 0);
    QCOMPARE(p.page.pendingClauses(),
             QList{u"CONVERT TO CHARACTER SET latin1 COLLATE latin1_swedish_ci"_s});

    // A character set the server lacks offers no collation at all.
    choose(p.page.charsetCombo(), u"cp1257"_s);
    // cp1257 is offered in the charset list but has no entry in this catalog, so the collation
    // list is empty.
    QCOMPARE(p.page.collationCombo()->count(), 0);
}

void tst_OptionsPage::valuesOutsideTheLists()
{
    Page p;
    // Neither Aria nor sjis comes from the built-in lists; the charset is placed first in its
    // combo, and all the values show as loaded, with no clause.
    p.page.applyOptionsLoad(load({u"Aria"_s, u"sjis"_s, u"sjis_japanese_ci"_s, {}}));
    QCOMPARE(p.page.engineCombo()->currentText(), u"Aria"_s);
    QCOMPARE(p.page.charsetCombo()->itemText(0), u"sjis"_s);
    QCOMPARE(p.page.charsetCombo()->currentText(), u"sjis"_s);
    QCOMPARE(p.page.collationCombo()->currentText(), u"sjis_japanese_ci"_s);
    QVERIFY(p.page.pendingClauses().isEmpty());
    // Only the engine changed, so only the ENGINE clause appears.
    choose(p.page.engineCombo(), u"InnoDB"_s);
    QCOMPARE(p.page.pendingClauses(), QList{u"ENGINE = InnoDB"_s});
}

void tst_OptionsPage::autoIncrementTakesDigitsOnly()
{
    Page p;
    p.page.applyOptionsLoad(load({u"InnoDB"_s, u"utf8mb4"_s, u"utf8mb4_general_ci"_s, u"5"_s}));
    QLineEdit *edit = p.page.autoIncrementEdit();
    // An emptied field already counts as a change and is written as 0.
    edit->clear();
    QCOMPARE(p.page.pendingClauses(), QList{u"AUTO_INCREMENT = 0"_s});
    // Anything other than a digit is refused as it is typed, so 4x'2 becomes 42.
    QTest::keyClicks(edit, u"4x'2"_s);
    QCOMPARE(edit->text(), u"42"_s);
    QCOMPARE(p.page.pendingClauses(), QList{u"AUTO_INCREMENT = 42"_s});
}

QTEST_MAIN(tst_OptionsPage)
#include "tst_OptionsPage.moc"
