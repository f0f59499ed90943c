// Saving a data tab's changes: 1,000 edited rows and 1,000 new rows written by Apply Changes (the
// grid's model and the writer of a table tab, offscreen) in one transaction. bench/run.sh times it
// against the mariadb client sending the same statements in one transaction on the same server.
//   bench_table_save reset      <port> <user> <password> <database>
//   bench_table_save statements <database> <round>     the same save as SQL, for the client
//   bench_table_save save       <port> <user> <password> <database> <round>
// "reset" (re)creates the table with its 1,000 rows; run it before every save of either side.
// "save" loads the page, makes the edits and new rows of `round` (values differ per round, so
// every UPDATE changes its row) and prints the time from Apply to the save's end in ms.
#include "EditableSqlModel.h"
#include "TableChangeWriter.h"
#include "TablePageLoad.h"
#include "TableSavePlan.h"

#include "UserPrompts.h"

#include "BenchSupport.h"
#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"save_rows"_s;
constexpr int kRows = 1000;
const QList<QString> kColumns = {u"id"_s, u"name"_s, u"amount"_s, u"note"_s, u"created"_s};

// A failed save's box goes to stderr instead of waiting for a click.
class PrintedPrompts final : public UserPrompts
{
public:
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void critical(QWidget *parent, const QString &title, const QString &text) override
    {
        warning(parent, title, text);
    }
};

int reset(DatabaseBridge &bridge, const QString &database)
{
    const QString script =
        u"CREATE DATABASE IF NOT EXISTS %1; DROP TABLE IF EXISTS %1.%2;"
        "CREATE TABLE %1.%2 (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(64), "
        "amount DECIMAL(12,2), note TEXT, created DATETIME) ENGINE=InnoDB;"
        "INSERT INTO %1.%2 (name, amount, note, created) SELECT CONCAT('customer ', seq), "
        "seq / 100, IF(seq % 5 = 0, NULL, CONCAT('note ', seq)), "
        "TIMESTAMP '2020-01-01 00:00:00' + INTERVAL seq MINUTE FROM %1.seq_1_to_%3"_s
            .arg(quoteName(database), kTable)
            .arg(kRows);
    if (bridge.executeScriptSync(script, false))
        return 0;
    std::fprintf(stderr, "reset failed: %s\n", qPrintable(bridge.lastError()));
    return 1;
}

// The changes of one round, as the grid holds them: two edited cells in each loaded row (model
// rows 0 to 999, keyed by ids 1 to 1000), and new rows with every column but the key typed.
struct RoundChanges
{
    RowValues edits;
    QMap<int, QList<QVariant>> keys;
    RowValues inserted;
};

RoundChanges changesOfRound(int round)
{
    RoundChanges changes;
    for (int row = 0; row < kRows; ++row) {
        changes.edits[row] = {
            {1, u"customer %1 edit %2"_s.arg(row + 1).arg(round)},
            {2, u"%1.%2"_s.arg(row + round).arg(row % 100, 2, 10, QLatin1Char('0'))}};
        changes.keys[row] = {row + 1};
        changes.inserted[kRows + row] = {
            {1, u"new customer %1/%2"_s.arg(row).arg(round)},
            {2, u"%1.50"_s.arg(row)},
            {3, u"typed in round %1"_s.arg(round)},
            {4, u"2024-05-01 12:%1:00"_s.arg(row % 60, 2, 10, QLatin1Char('0'))}};
    }
    return changes;
}

int printStatements(const QString &database, int round)
{
    const RoundChanges changes = changesOfRound(round);
    const TableSavePlan plan =
        buildTableSavePlan(database, kTable, {u"id"_s}, kColumns, {u"id"_s}, changes.edits,
                           changes.keys, changes.inserted, static_cast<int>(kColumns.size()));
    QByteArray out = "START TRANSACTION;\n";
    for (const BoundSqlStatement &statement : plan.statements) {
        const QStringList pieces = statement.sql.split(u'?');
        QString text = pieces.first();
        for (qsizetype i = 0; i < statement.values.size(); ++i)
            text += toSqlLiteral(statement.values[i]) + pieces[i + 1];
        out += text.toUtf8() + ";\n";
    }
    out += "COMMIT;\n";
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
}

int save(DatabaseBridge &bridge, const QString &database, int round)
{
    TablePageRequest request;
    request.database = database;
    request.table = kTable;
    request.recount = true;
    const TablePageResult bundle = bridge.runExclusiveSync(
        [&request](BridgeSession &session) { return loadTablePageSync(session, request); });
    if (!bundle.rows.error.isEmpty() || !bundle.metadata || bundle.rows.rows.size() != kRows) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(bundle.rows.error));
        return 1;
    }
    QWidget tab;
    EditableSqlModel model;
    model.setHeaders(bundle.metadata->columnNames);
    model.setRecords(bundle.rows.rows);
    TableChangeWriter writer(database, kTable, &bridge, &model, &tab);
    writer.setKeys(tableKeysOnGrid(*bundle.metadata, bundle.metadata->columnNames));

    const RoundChanges changes = changesOfRound(round);
    for (auto row = changes.edits.constBegin(); row != changes.edits.constEnd(); ++row) {
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell)
            model.setData(model.index(row.key(), cell.key()), cell.value());
    }
    for (auto row = changes.inserted.constBegin(); row != changes.inserted.constEnd(); ++row) {
        model.addEmptyRow();
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell)
            model.setData(model.index(row.key(), cell.key()), cell.value());
    }

    PrintedPrompts prompts;
    UserPrompts *previous = UserPrompts::install(&prompts);
    QString message;
    QObject::connect(&writer, &TableChangeWriter::statusMessage, &writer,
                     [&message](const QString &text) { message = text; });
    QEventLoop loop;
    QObject::connect(&writer, &TableChangeWriter::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    writer.submitChanges([] {}); // the tab's reload after the save is not part of it
    loop.exec();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    UserPrompts::install(previous);
    if (message != u"Changes saved successfully."_s) {
        std::fprintf(stderr, "save failed\n");
        return 1;
    }
    std::printf("save_ms %.1f\n", ms);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QStringList args = app.arguments().mid(2);
    if (mode == u"statements"_s && args.size() == 2)
        return printStatements(args.at(0), args.at(1).toInt());
    DatabaseBridge bridge;
    if ((mode == u"reset"_s && args.size() == 4) || (mode == u"save"_s && args.size() == 5)) {
        if (!connectBridge(bridge, args))
            return 1;
        return mode == u"reset"_s ? reset(bridge, args.at(3))
                                  : save(bridge, args.at(3), args.at(4).toInt());
    }
    std::fprintf(stderr, "usage: bench_table_save reset|save <port> <user> <password> <database> "
                         "[round] | statements <database> <round>\n");
    return 2;
}
