// Screenshots of every page of the export wizard in both themes, a file name typed into the file
// page without its folder, the question before it replaces a file, a finished export, a
// cancelled one, the warnings on cells cut at a workbook's limit, one refused for a setting of its
// tab among them and one whose tab's session has ended, written to $VADREL_SCREENSHOT_DIR for
// review by eye.
#include "ExportDialog.h"
#include "ScreenshotFolder.h"

#include "ScriptedPrompts.h"
#include "ThemeManager.h"

#include "DatabaseBridge.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QPushButton *footerButton(const QWidget &dialog, const QString &text)
{
    for (QPushButton *found : dialog.findChildren<QPushButton *>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

// The query form on its last page with Start shown, as Next leaves it.
bool showStart(ExportDialog &dialog, int columns)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog) ||
        !QTest::qWaitFor([&] { return dialog.findChild<QListWidget *>()->count() == columns; }))
        return false;
    dialog.findChild<QStackedWidget *>()->setCurrentIndex(4);
    footerButton(dialog, u"Next  "_s)->hide();
    footerButton(dialog, u"Start  "_s)->show();
    return true;
}

} // namespace

class tst_ExportDialogScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screens_data();
    void screens();

private:
    bool save(QWidget &widget, const QString &name);

    DatabaseBridge m_bridge;
    std::unique_ptr<ScratchDatabase> m_db;
    QString m_suffix;
};

void tst_ExportDialogScreens::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QVERIFY(QDir().mkpath(screenshotFolder()));
    QVERIFY(TestDatabase::connect(m_bridge));
    m_db = std::make_unique<ScratchDatabase>(u"exportscreens"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE orders (id INT PRIMARY KEY, customer VARCHAR(40), "
                       "total DECIMAL(10,2), placed DATETIME, note TEXT, paid BIT(1));"
                       "INSERT INTO orders SELECT seq, CONCAT('customer ', seq), seq * 1.25, "
                       "'2024-03-05 14:07:09' + INTERVAL seq HOUR, REPEAT('n', seq % 50), "
                       "seq % 2 FROM seq_1_to_20000;"_s));
}

bool tst_ExportDialogScreens::save(QWidget &widget, const QString &name)
{
    return widget.grab().save(screenshotFolder() +
                              u"/export_wizard_%1_%2.png"_s.arg(name, m_suffix));
}

void tst_ExportDialogScreens::screens_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void tst_ExportDialogScreens::screens()
{
    QFETCH(bool, dark);
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(dark);
    theme->applyToApp(qApp);
    m_suffix = dark ? u"dark"_s : u"light"_s;
    ScriptedPrompts prompts;
    QTemporaryDir folder;
    QSettings(u"Vadrel"_s, u"Vadrel"_s).setValue(u"lastExportFolder"_s, folder.path());
    // The file named on the file page is there already: Start asks before it replaces it.
    const QString typed = u"orders march.csv"_s;
    QFile existing(folder.filePath(typed));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    prompts.questionAnswers = {QMessageBox::Yes};

    ExportDialog dialog(m_db->name(), u"orders"_s, &m_bridge, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *pages = dialog.findChild<QStackedWidget *>();
    auto *next = dialog.findChild<QPushButton *>();
    for (QPushButton *found : dialog.findChildren<QPushButton *>()) {
        if (found->text() == u"Next  "_s)
            next = found;
    }
    QTRY_COMPARE(dialog.findChild<QListWidget *>()->count(), 6);
    for (QRadioButton *format : dialog.findChildren<QRadioButton *>()) {
        if (format->text().contains(u".csv"_s))
            format->click();
    }

    const QStringList names = {u"format"_s, u"file"_s, u"columns"_s, u"options"_s, u"start"_s};
    for (int page = 0; page < names.size(); ++page) {
        QTRY_COMPARE(pages->currentIndex(), page);
        QTRY_VERIFY(next->isEnabled());
        QVERIFY(save(dialog, QString::number(page) + u'_' + names[page]));
        if (page == 0) {
            next->click();
            QVERIFY(save(dialog, u"0_turning"_s)); // the spinner on Next
        } else if (page == 1) {
            dialog.findChild<QTableWidget *>()->item(0, 1)->setText(typed); // as its editor does
            QVERIFY(save(dialog, u"1_file_typed"_s));
            next->click();
        } else if (page < 4) {
            next->click();
        }
    }

    QPushButton *start = nullptr;
    for (QPushButton *found : dialog.findChildren<QPushButton *>()) {
        if (found->text() == u"Start  "_s)
            start = found;
    }
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        dialog.findChild<QTextEdit *>()->toPlainText().contains(u"Export completed"_s), 60000);
    QVERIFY(save(dialog, u"5_finished"_s));
    // The question Start asked, shown as the real box shows it.
    QCOMPARE(prompts.entries(u"question"_s).size(), 1);
    const QStringList asked = prompts.entries(u"question"_s).first().split(u'|');
    QMessageBox replace(QMessageBox::Question, asked.first(), asked.last(),
                        QMessageBox::Yes | QMessageBox::No, &dialog);
    replace.setDefaultButton(QMessageBox::No);
    replace.show();
    QVERIFY(QTest::qWaitForWindowExposed(&replace));
    QVERIFY(save(replace, u"4_replace_question"_s));
    replace.close();

    // The query form while its rows come (the server stalls after the first 3000), then
    // cancelled.
    ExportDialog query(&m_bridge,
                       u"SELECT seq AS id, IF(seq = 3000, SLEEP(60), 0) AS waited "
                       "FROM seq_1_to_10000"_s,
                       m_db->name(), {TestDatabase::sessionNumber(m_bridge), false}, nullptr);
    QVERIFY(showStart(query, 2));
    footerButton(query, u"Start  "_s)->click();
    QTRY_VERIFY(footerButton(query, u"Exporting..."_s));
    QVERIFY(save(query, u"6_running"_s));
    footerButton(query, u"Cancel"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        query.findChild<QTextEdit *>()->toPlainText().contains(u"Export cancelled"_s), 30000);
    QVERIFY(save(query, u"7_cancelled"_s));

    // A workbook of texts and a binary value too long for a cell, one text with a control
    // character and one with CR LF line ends, which the workbook holds as longer escapes: the
    // log's warnings.
    ExportDialog cut(&m_bridge,
                     u"SELECT CONCAT('ab', CHAR(1 USING utf8mb4), REPEAT('t', 39997)) AS t, "
                     "REPEAT(CONCAT(REPEAT('y', 58), CHAR(13, 10 USING utf8mb4)), 500) AS l, "
                     "REPEAT(X'AB', 20000) AS b"_s,
                     m_db->name(), {TestDatabase::sessionNumber(m_bridge), false}, nullptr);
    QVERIFY(showStart(cut, 3));
    footerButton(cut, u"Start  "_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        cut.findChild<QTextEdit *>()->toPlainText().contains(u"Export completed"_s), 60000);
    QVERIFY(cut.findChild<QTextEdit *>()->toPlainText().contains(u"of them: binary value(s)"_s));
    QVERIFY(save(cut, u"8_cut_cells"_s));

    // The query form of a tab with a setting that the export's connection cannot take: a
    // stopword table dropped since the tab chose it. Its file is the one the workbook above
    // went to, so Start asks before it replaces it.
    prompts.questionAnswers = {QMessageBox::Yes};
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    for (const QString &statement :
         {u"CREATE TABLE stopwords (value VARCHAR(30)) ENGINE=InnoDB"_s,
          u"SET SESSION innodb_ft_user_stopword_table = '%1/stopwords'"_s.arg(m_db->name()),
          u"DROP TABLE stopwords"_s})
        QVERIFY(tab.executeNativeQuerySync(statement).ok());
    ExportDialog refused(&tab, u"SELECT id, customer FROM orders"_s, m_db->name(),
                         {TestDatabase::sessionNumber(tab), false}, nullptr);
    QVERIFY(showStart(refused, 2));
    footerButton(refused, u"Start  "_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(footerButton(refused, u"Close"_s), 30000);
    QVERIFY(save(refused, u"9_setting_refused"_s));

    // The query form of a tab whose session has ended since its run: Start says why nothing is
    // exported.
    const quint64 ran = TestDatabase::sessionNumber(tab);
    QVERIFY(TestDatabase::endSession(tab.serverConnectionId()));
    ExportDialog ended(&tab, u"SELECT id, customer FROM orders"_s, m_db->name(), {ran, false},
                       nullptr);
    ended.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ended));
    const QTextEdit *log = ended.findChild<QTextEdit *>();
    QTRY_VERIFY(log->toPlainText().contains(u"session has ended"_s));
    ended.findChild<QStackedWidget *>()->setCurrentIndex(4);
    footerButton(ended, u"Next  "_s)->hide();
    footerButton(ended, u"Start  "_s)->show();
    prompts.questionAnswers = {QMessageBox::Yes}; // the workbook above is there
    footerButton(ended, u"Start  "_s)->click();
    QTRY_VERIFY(footerButton(ended, u"Start"_s));
    QVERIFY(save(ended, u"10_tab_session_ended"_s));
}

QTEST_MAIN(tst_ExportDialogScreens)
#include "tst_ExportDialogScreens.moc"
