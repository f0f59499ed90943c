#include "TableTriggerDump.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

QString quotedName(const QString &name)
{
    return u'`' + sqlEscapeIdentifier(name) + u'`';
}

} // namespace

QString writeTableTriggers(DatabaseBridge &server, const QString &database, const QString &table,
                           QTextStream &out, const QString &lineEnd)
{
    const QueryResult names = server.executeNativeQuerySync(
        u"SELECT TRIGGER_NAME FROM INFORMATION_SCHEMA.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = %1 "
        "AND EVENT_OBJECT_TABLE = %2 ORDER BY EVENT_MANIPULATION, ACTION_TIMING, "
        "ACTION_ORDER"_s.arg(toSqlLiteral(database), toSqlLiteral(table)));
    if (!names.error.isEmpty())
        return names.error;
    for (const QList<QVariant> &row : names.rows) {
        const QString trigger = row.value(0).toString();
        const QueryResult created = server.executeNativeQuerySync(
            u"SHOW CREATE TRIGGER %1.%2"_s.arg(quotedName(database), quotedName(trigger)));
        if (!created.error.isEmpty())
            return created.error;
        const QString statement = created.rows.value(0).value(2).toString();
        if (statement.isEmpty())
            return u"The server gave no statement for the trigger %1."_s.arg(quotedName(trigger));
        // The server's text as it is: its line ends may sit inside string literals.
        out << "DELIMITER ;;" << lineEnd << statement << ";;" << lineEnd << "DELIMITER ;"
            << lineEnd;
    }
    return QString();
}
