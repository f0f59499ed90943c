// Copying a table through the clipboard into another database: the program's own copy and
// paste (their dialogs, the clipboard or the document file, and the jobs' connections), run
// offscreen. bench/run.sh times it against `mariadb-dump db t | mariadb db2` on the same server.
//   bench_table_clipboard setup     <port> <user> <password> <database> <rows>
//   bench_table_clipboard copypaste <port> <user> <password> <database> <table> <target>
//   bench_table_clipboard check     <port> <user> <password> <database> <table> <target>
// "copypaste" drops the target's table first, so that both sides create it afresh; "check"
// compares the two tables by CHECKSUM TABLE.
#include "ClipboardText.h"
#include "TableClipboardFormat.h"
#include "TableCopy.h"
#include "TablePaste.h"

#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "UserPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Answers the one-table paste's name prompt with the table's own name; shows nothing.
class BenchPrompts final : public UserPrompts
{
public:
    explicit BenchPrompts(QString name)
        : m_name(std::move(name))
    {}
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void critical(QWidget *parent, const QString &title, const QString &text) override
    {
        warning(parent, title, text);
    }
    void information(QWidget *, const QString &, const QString &) override {}
    std::optional<QString> getText(QWidget *, const QString &, const QString &, const QString &,
                                   QLineEdit::EchoMode) override
    {
        return m_name;
    }

private:
    QString m_name;
};

int setup(DatabaseBridge &bridge, const QString &database, qint64 rows)
{
    return createMixedRowsTable(bridge, database, u"clip_rows"_s, rows) ? 0 : 1;
}

int copyPaste(DatabaseBridge &bridge, const QString &database, const QString &table,
              const QString &target)
{
    if (!run(bridge, u"CREATE DATABASE IF NOT EXISTS "_s + quoteName(target)) ||
        !run(bridge, u"DROP TABLE IF EXISTS "_s + quoteName(target) + u'.' + quoteName(table)))
        return 1;
    BenchPrompts prompts(table);
    UserPrompts::install(&prompts);
    QWidget window;
    QElapsedTimer timer;
    timer.start();

    QEventLoop loop;
    TableCopy *copy =
        TableCopy::start(&window, database, {table}, &bridge,
                         [](const QString &message) { std::printf("%s\n", qPrintable(message)); });
    QObject::connect(copy, &TableCopy::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 copied = timer.elapsed();
    {
        // A document below the file size is held by the clipboard itself, in this process.
        const QByteArray text = ClipboardText::read();
        if (!text.startsWith(TableClipboardFormat::filePrefix))
            std::printf("document held on the clipboard: %.1f MB\n", text.size() / 1048576.0);
    }
    bool pasted = false;
    // The paste's own stalls, from the call that starts it to its end.
    GuiStallMeter stalls;
    TablePaste *paste = TablePaste::start(
        &window, target, [&bridge] { return &bridge; }, {},
        [](const QString &message) { std::printf("%s\n", qPrintable(message)); });
    stalls.served();
    if (paste) {
        QObject::connect(paste, &TablePaste::finished, &loop, [&](bool committed) {
            pasted = committed;
            loop.quit();
        });
        loop.exec();
    }
    UserPrompts::install(nullptr);
    std::printf("copy %.2f s, paste %.2f s\n", copied / 1000.0,
                (timer.elapsed() - copied) / 1000.0);
    std::printf("paste: longest GUI-thread stall %.1f ms, of it busy %.1f ms\n", stalls.longestMs(),
                stalls.longestBusyMs());
    return pasted ? 0 : 1;
}

int check(DatabaseBridge &bridge, const QString &database, const QString &table,
          const QString &target)
{
    const auto checksum = [&](const QString &db) {
        return bridge
            .executeNativeQuerySync(u"CHECKSUM TABLE "_s + quoteName(db) + u'.' + quoteName(table))
            .rows.value(0)
            .value(1)
            .toString();
    };
    const QString source = checksum(database);
    const QString copy = checksum(target);
    std::printf("checksum %s: source %s, copy %s\n", source == copy ? "equal" : "DIFFERENT",
                qPrintable(source), qPrintable(copy));
    return source == copy && !source.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: see the head of bench_table_clipboard.cpp\n");
        return 2;
    }
    DatabaseBridge bridge;
    if (!connectBridge(bridge, args.mid(1)))
        return 1;
    const QString &command = args[0];
    if (command == "setup"_L1)
        return setup(bridge, args[4], args.value(5).toLongLong());
    if (command == "copypaste"_L1 && args.size() >= 7)
        return copyPaste(bridge, args[4], args[5], args[6]);
    if (command == "check"_L1 && args.size() >= 7)
        return check(bridge, args[4], args[5], args[6]);
    std::fprintf(stderr, "unknown command\n");
    return 2;
}
