/*
 * Checks askBeforeClosing against hand-built UnsavedWork values whose isUnsaved and save are
 * lambdas over local state, while a ScriptedPrompts object supplies each answer and records every
 * question as "title|text" under its kind. The table-driven case gives one answer per row and
 * compares the one question asked, the number of save calls and whether the decision is Close. A
 * save counts as working when it clears the unsaved flag, and rows whose save leaves it set expect
 * the tab to stay open. The second case checks that work already saved closes without a box for
 * each of the three kinds.
 */
#include "ScriptedPrompts.h"
#include "UnsavedWork.h"

#include <QTest>

// The questions asked before a tab with unsaved work closes, driven through work doubles: what
// is asked, what the answer does, and whether the tab closes.
class tst_UnsavedWork : public QObject
{
    Q_OBJECT

private slots:
    void questions_data();
    void questions();
    void savedWorkClosesWithoutAQuestion();
};

void tst_UnsavedWork::questions_data()
{
    // Kind and answer are carried as plain ints and cast back to their enums in questions().
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveWorks");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("saves");
    QTest::addColumn<bool>("closes");

    const int design = int(UnsavedWork::Kind::Design);
    const int query = int(UnsavedWork::Kind::Query);
    const int grid = int(UnsavedWork::Kind::GridEdits);
    const QString designQuestion = "Unsaved Changes|Table 'orders' has unsaved changes.\nDo you "
                                   "want to save them before closing?";
    const QString queryQuestion =
        "Unsaved Query|You have unsaved changes in your query.\nDo you want to save them?";
    const QString gridQuestion = "Discard Changes|Discard all unsaved changes?";

    QTest::newRow("design_save") << design << int(QMessageBox::Save) << true << designQuestion << 1
                                 << true;
    QTest::newRow("design_save_fails")
        << design << int(QMessageBox::Save) << false << designQuestion << 1 << false;
    QTest::newRow("design_discard")
        << design << int(QMessageBox::Discard) << true << designQuestion << 0 << true;
    QTest::newRow("design_cancel")
        << design << int(QMessageBox::Cancel) << true << designQuestion << 0 << false;
    QTest::newRow("query_save") << query << int(QMessageBox::Save) << true << queryQuestion << 1
                                << true;
    // A file chooser the user cancels is modelled as a save call that leaves the work unsaved, so
    // the tab stays open.
    QTest::newRow("query_save_cancelled_in_file_chooser")
        << query << int(QMessageBox::Save) << false << queryQuestion << 1 << false;
    QTest::newRow("query_discard")
        << query << int(QMessageBox::Discard) << true << queryQuestion << 0 << true;
    QTest::newRow("query_box_closed")
        << query << int(QMessageBox::Cancel) << true << queryQuestion << 0 << false;
    // The grid's question is a Yes/No one about discarding, so Yes closes without calling save and
    // No keeps the tab.
    QTest::newRow("grid_discard") << grid << int(QMessageBox::Yes) << true << gridQuestion << 0
                                  << true;
    QTest::newRow("grid_keep") << grid << int(QMessageBox::No) << true << gridQuestion << 0
                               << false;
}

void tst_UnsavedWork::questions()
{
    QFETCH(int, kind);
    QFETCH(int, answer);
    QFETCH(bool, saveWorks);
    QFETCH(QString, asked);
    QFETCH(int, saves);
    QFETCH(bool, closes);

    ScriptedPrompts prompts;
    prompts.questionAnswers = {QMessageBox::StandardButton(answer)};
    // Starting unsaved makes the question come up; save clears the flag only when the row's
    // saveWorks is true.
    bool unsaved = true;
    int saveCalls = 0;
    UnsavedWork work;
    work.kind = UnsavedWork::Kind(kind);
    work.tableName = "orders";
    work.isUnsaved = [&] {
        return unsaved;
    };
    work.save = [&] {
        ++saveCalls;
        unsaved = !saveWorks;
    };

    const CloseDecision decision = askBeforeClosing(work, nullptr);
    QCOMPARE(prompts.entries("question"), QStringList{asked});
    QCOMPARE(saveCalls, saves);
    QCOMPARE(decision == CloseDecision::Close, closes);
}

void tst_UnsavedWork::savedWorkClosesWithoutAQuestion()
{
    ScriptedPrompts prompts;
    for (const auto kind :
         {UnsavedWork::Kind::Design, UnsavedWork::Kind::Query, UnsavedWork::Kind::GridEdits}) {
        UnsavedWork work;
        work.kind = kind;
        work.isUnsaved = [] {
            return false;
        };
        QVERIFY(askBeforeClosing(work, nullptr) == CloseDecision::Close);
    }
    // One prompts object serves all three passes, so an empty log shows that none of the kinds
    // asked anything.
    QCOMPARE(prompts.log, QStringList());

    // A page that holds no work of these kinds is closed without looking further.
    QWidget plain;
    QVERIFY(!unsavedWorkOf(&plain, "shop").has_value());
}

QTEST_MAIN(tst_UnsavedWork)
#include "tst_UnsavedWork.moc"
