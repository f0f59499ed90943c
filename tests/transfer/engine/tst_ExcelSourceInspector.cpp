// The sheet listing and header calls of the Excel converter, driven by small fake converters
// and fake interpreters (shell wrappers around the system's Python), and where the converter
// is looked for.
#include "ExcelSourceInspector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The converter: answers from its environment, so that each fake interpreter can make it say
// something else. LISTING is printed for --list-sheets; --headers prints its own arguments as
// the names (so a test sees the sheet it was given), HEADER_ERR first on standard error.
const QByteArray kConverter = R"(import json, os, sys
if os.environ.get("STDERR"):
    sys.stderr.write(os.environ["STDERR"] + "\n")
if sys.argv[1] == "--list-sheets":
    sys.stdout.write(os.environ.get("LISTING", "") + "\n")
elif sys.argv[1] == "--headers":
    sys.stdout.write(json.dumps(sys.argv[1:]) + "\n")
sys.exit(int(os.environ.get("STATUS", "0")))
)";

} // namespace

// Each test writes fake interpreters into m_dir. These are sh scripts that set environment
// variables and then exec the system Python on the one converter script. The inspector answers
// through signals, which the tests catch with QSignalSpy.
class tst_ExcelSourceInspector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listing_data();
    void listing();
    void headers();
    void headerFailures();
    void converterOnlyBesideTheProgram();

private:
    // A fake interpreter that runs the system's Python with `environment`.
    QString interpreter(const QString &name, const QString &environment);
    // Pairs the fake converter script with the interpreters, in the order they are to be tried.
    ExcelConverter converter(const QList<QString> &interpreters) const;

    // Lives as long as the test object, so the script and the interpreters written in each test
    // stay in place.
    QTemporaryDir m_dir;
    QString m_script;
};

void tst_ExcelSourceInspector::initTestCase()
{
    // A QSKIP in initTestCase skips every test of the class.
    if (!QFile::exists(u"/usr/bin/python3"_s))
        QSKIP("no /usr/bin/python3");
    m_script = m_dir.filePath(u"converter.py"_s);
    QFile script(m_script);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Written once; every fake interpreter runs this same file.
    script.write(kConverter);
}

QString tst_ExcelSourceInspector::interpreter(const QString &name, const QString &environment)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The variables prefix the exec line, so they are set for Python only, and "$@" passes on the
    // script and its arguments. For example: #!/bin/sh, then LISTING='[1, 2]' exec
    // /usr/bin/python3 "$@".
    file.write("#!/bin/sh\n" + environment.toUtf8() + " exec /usr/bin/python3 \"$@\"\n");
    // The owner-execute bit is what lets the script be started directly as a program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

ExcelConverter tst_ExcelSourceInspector::converter(const QList<QString> &interpreters) const
{
    return {m_script, interpreters};
}

void tst_ExcelSourceInspector::listing_data()
{
    // "-" turns into a path in m_dir that is never written, an interpreter that cannot start.
    QTest::addColumn<QList<QString>>("environments"); // one fake interpreter each; "-": none
    QTest::addColumn<QList<QString>>("sheets");
    QTest::addColumn<int>("chosen"); // the interpreter kept
    QTest::addColumn<QString>("error");

    // Text printed before the JSON array is expected to be ignored, leaving only the array.
    QTest::newRow("text_before_the_array")
        << QList<QString>{u"LISTING='warning: old file\n[\"S1\", \"Sheet 2\"]'"_s}
        << QList<QString>{u"S1"_s, u"Sheet 2"_s} << 0 << QString();
    // An answer of numbers only is rejected and the next interpreter is tried; from ["x", 3] only
    // the string is kept, so index 1 is chosen.
    QTest::newRow("numbers_are_no_sheets_next_candidate")
        << QList<QString>{u"LISTING='[1, 2]'"_s, u"LISTING='[\"x\", 3]'"_s}
        << QList<QString>{u"x"_s} << 1 << QString();
    QTest::newRow("missing_interpreter_skipped")
        << QList<QString>{u"-"_s, u"LISTING='[\"only\"]'"_s} << QList<QString>{u"only"_s} << 1
        << QString();
    // The message after "Output:" is the script's error field, and %1 becomes the script path in
    // listing().
    QTest::newRow("error_answer")
        << QList<QString>{u"-"_s, u"LISTING='{\"error\": \"File is not a zip file\"}' STATUS=1"_s}
        << QList<QString>{} << -1
        << u"Could not fetch sheet list.\n\nStatus: EXECUTION FAILED\nPython Script: %1\n"
           "Output: File is not a zip file"_s;
    // The script's own error answer from the first interpreter is the one reported, even though
    // the second also fails.
    QTest::newRow("script_answer_outweighs_a_later_broken_interpreter")
        << QList<QString>{u"LISTING='{\"error\": \"bad file\"}' STATUS=1"_s,
                          u"STDERR='needs openpyxl' STATUS=2"_s}
        << QList<QString>{} << -1
        << u"Could not fetch sheet list.\n\nStatus: EXECUTION FAILED\nPython Script: %1\n"
           "Output: bad file"_s;
    QTest::newRow("diagnostics_shown")
        << QList<QString>{u"STDERR='Traceback: boom' STATUS=1"_s} << QList<QString>{} << -1
        << u"Could not fetch sheet list.\n\nStatus: EXECUTION FAILED\nPython Script: %1\n"
           "Output: Traceback: boom"_s;
    // %2 becomes the last interpreter in the list, the last command tried.
    QTest::newRow("nothing_starts")
        << QList<QString>{u"-"_s} << QList<QString>{} << -1
        << u"Could not fetch sheet list.\n\nError: Python failed to start or returned no data.\n"
           "Last tried command: %2\nMake sure 'pandas' and 'openpyxl' are installed in the "
           "Python environment."_s;
}

void tst_ExcelSourceInspector::listing()
{
    QFETCH(QList<QString>, environments);
    QFETCH(QList<QString>, sheets);
    QFETCH(int, chosen);
    QFETCH(QString, error);

    QList<QString> interpreters;
    for (qsizetype i = 0; i < environments.size(); ++i) {
        // The index keeps file names apart within a row.
        interpreters.append(environments[i] == u"-"_s
                                ? m_dir.filePath(u"missing-%1"_s.arg(i))
                                : interpreter(u"python-%1"_s.arg(i), environments[i]));
    }
    ExcelSourceInspector inspector(converter(interpreters));
    QSignalSpy listed(&inspector, &ExcelSourceInspector::sheetsListed);
    inspector.listSheets(u"book.xlsx"_s);
    QVERIFY(listed.wait(30000));
    const auto listing = listed.first().first().value<ExcelSheetListing>();
    QCOMPARE(listing.sheets, sheets);
    // A chosen index of -1 expects no interpreter at all.
    QCOMPARE(listing.interpreter, chosen >= 0 ? interpreters[chosen] : QString());
    // The placeholders are filled only here, because the paths exist only at run time.
    error.replace(u"%1"_s, m_script).replace(u"%2"_s, interpreters.last());
    QCOMPARE(listing.error, error);
}

void tst_ExcelSourceInspector::headers()
{
    // A warning on standard error no longer spoils the answer; an empty sheet means the first.
    const QString python = interpreter(u"noisy"_s, u"STDERR='DeprecationWarning: x'"_s);
    ExcelSourceInspector inspector(converter({python}));
    QSignalSpy fetched(&inspector, &ExcelSourceInspector::headersFetched);
    // The fake converter echoes its arguments, so the names show exactly what was passed: an empty
    // sheet goes out as "0".
    inspector.fetchHeaders(python, u"book.xlsx"_s, QString());
    QVERIFY(fetched.wait(30000));
    const auto headers = fetched.first().first().value<ExcelHeaderListing>();
    QCOMPARE(headers.error, QString());
    QCOMPARE(headers.names, (QList<QString>{u"--headers"_s, u"book.xlsx"_s, u"0"_s}));
}

void tst_ExcelSourceInspector::headerFailures()
{
    const QString failing = interpreter(u"failing"_s, u"STDERR='no such sheet' STATUS=1"_s);
    const QString missing = m_dir.filePath(u"missing"_s);
    const QList<std::tuple<QString, QString, QString>> cases = {
        {QString(), u"Error"_s,
         u"Python was not detected in the previous step. Please go back and try again."_s},
        {missing, u"Error"_s, u"Could not start Python: "_s + missing},
        {failing, u"Import Error"_s, u"Failed to fetch headers: no such sheet"_s}};
    for (const auto &[python, title, text] : cases) {
        // Each case gets a fresh inspector; only the Python handed to fetchHeaders changes from
        // case to case.
        ExcelSourceInspector inspector(converter({failing}));
        QSignalSpy fetched(&inspector, &ExcelSourceInspector::headersFetched);
        inspector.fetchHeaders(python, u"book.xlsx"_s, u"Sheet1"_s);
        // size() == 1 accepts an answer signalled during the fetchHeaders call itself, which the
        // wait that follows would not see.
        QVERIFY(fetched.size() == 1 || fetched.wait(30000));
        const auto headers = fetched.first().first().value<ExcelHeaderListing>();
        QCOMPARE(headers.errorTitle, title);
        QCOMPARE(headers.error, text);
    }
}

void tst_ExcelSourceInspector::converterOnlyBesideTheProgram()
{
    // A converter planted in the working directory, or in its src/, is never the one run.
    QTemporaryDir elsewhere;
    QVERIFY(QDir(elsewhere.path()).mkpath(u"src"_s));
    // Empty files, because only where the converter is looked for matters here.
    for (const QString &planted : {u"excel_to_json.py"_s, u"src/excel_to_json.py"_s}) {
        QFile file(elsewhere.filePath(planted));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const ExcelConverter installed = ExcelConverter::installed();
    // Restored before any comparison, so a failing check cannot leave the other tests in the wrong
    // directory.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(installed.scriptPath,
             QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"excel_to_json.py"_s));
    QVERIFY(QFile::exists(installed.scriptPath)); // the build puts it there
    // The last candidate is the bare name python3, not a path.
    QCOMPARE(installed.interpreters.last(), u"python3"_s);
}

QTEST_GUILESS_MAIN(tst_ExcelSourceInspector)
#include "tst_ExcelSourceInspector.moc"
