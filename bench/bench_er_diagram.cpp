// The ER diagram's metadata load. bench/run.sh times it against the mariadb client sending the
// same statements on the same server.
//   bench_er_diagram setup      <port> <user> <password> <database>
//   bench_er_diagram statements <database>       the two statements of one load, for the client
//   bench_er_diagram load       <port> <user> <password> <database> <repeats>
// "load" runs the metadata load `repeats` times on one connection, each time in one pool task
// that reads the rows into the diagram's model, as the view does; with 0 it only starts and
// logs in. The load needs no widget, so
// this program links none: it starts as a command-line client does. The layout, the scene and
// the GUI thread during a load are bench_er_view's.
#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "ErDiagramSchema.h"
#include "SqlTextHelpers.h"
#include "TableDiagramLoad.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace ErDiagramSchema;

namespace {

int setup(DatabaseBridge &bridge, const QString &database)
{
    const QString db = quoteName(database);
    QString script = u"DROP DATABASE IF EXISTS "_s + db + u"; CREATE DATABASE "_s + db +
                     u"; USE "_s + db + u";\n"_s;
    const QList<QList<int>> references = referencesOf();
    for (int i = 0; i < tableCount; ++i) {
        script += u"CREATE TABLE "_s + tableName(i) +
                  u" (id INT PRIMARY KEY, name VARCHAR(120), amount DECIMAL(12,2), "
                  "created_at DATETIME, note TEXT"_s;
        for (const int parent : references.at(i)) {
            const QString column = tableName(parent) + u"_id"_s;
            script += u", "_s + column + u" INT, FOREIGN KEY ("_s + column + u") REFERENCES "_s +
                      tableName(parent) + u" (id)"_s;
        }
        script += u") ENGINE=InnoDB;\n"_s;
    }
    if (bridge.executeScriptSync(script, false))
        return 0;
    std::fprintf(stderr, "setup failed: %s\n", qPrintable(bridge.lastError()));
    return 1;
}

int printStatements(const QString &database)
{
    const QString inList = TableDiagramLoad::sqlInTableList(tableNames());
    std::printf("%s;\n%s;\n", qPrintable(TableDiagramLoad::columnsSql(database, inList)),
                qPrintable(TableDiagramLoad::foreignKeysSql(database, inList)));
    return 0;
}

bool modelIsComplete(const TableDiagramLoad::LayoutModel &model)
{
    const QList<DiagramColumnInfo> last = model.columnsByTable.value(tableName(tableCount - 1));
    return model.tables.size() == tableCount && model.relations.size() == foreignKeyCount &&
           last.size() >= 6 && last.first().isPrimaryKey && last.last().isForeignKey;
}

int load(DatabaseBridge &bridge, const QString &database, int repeats)
{
    const QList<QString> tables = TableDiagramLoad::cappedTableList(tableNames());
    TableDiagramLoad::LayoutModel model;
    for (int i = 0; i < repeats; ++i) {
        TableDiagramLoad::MetadataResult result =
            TableDiagramLoad::fetchMetadata(&bridge, database, tables).result();
        if (!result.columnsError.isEmpty() || !result.foreignKeysError.isEmpty()) {
            std::fprintf(stderr, "load failed: %s%s\n", qPrintable(result.columnsError),
                         qPrintable(result.foreignKeysError));
            return 1;
        }
        model = std::move(result.model);
    }
    if (repeats > 0 && !modelIsComplete(model)) {
        std::fprintf(stderr, "incomplete model: %d tables, %d relations\n",
                     int(model.tables.size()), int(model.relations.size()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == u"statements"_s && args.size() == 3)
        return printStatements(args.at(2));
    DatabaseBridge bridge;
    if (args.size() < 6 || !connectBridge(bridge, args.mid(2))) {
        std::fprintf(stderr, "usage: see the top of bench_er_diagram.cpp\n");
        return 2;
    }
    if (mode == u"setup"_s)
        return setup(bridge, args.at(5));
    if (mode == u"load"_s)
        return load(bridge, args.at(5), args.value(6).toInt());
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
