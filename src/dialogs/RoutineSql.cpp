#include "RoutineSql.h"

#include "BridgeSession.h"
#include "SqlTextHelpers.h"

namespace {

QString parameterDefinition(const RoutineParameter &parameter, bool isProcedure)
{
    QString definition;
    if (isProcedure)
        definition = parameter.mode + u' ';
    definition += quoteName(parameter.name) + u' ' + parameter.type;
    // No empty "()": the server refuses it, while a DECIMAL without a length is valid.
    if (routineTypeTakesLength(parameter.type) && !parameter.length.isEmpty())
        definition += u'(' + parameter.length + u')';
    return definition;
}

} // namespace

const QStringList &routineParameterTypes()
{
    static const QStringList types{QStringLiteral("INT"),      QStringLiteral("VARCHAR"),
                                   QStringLiteral("TEXT"),     QStringLiteral("DATE"),
                                   QStringLiteral("DATETIME"), QStringLiteral("DECIMAL"),
                                   QStringLiteral("BOOL")};
    return types;
}

bool routineTypeTakesLength(const QString &type)
{
    return type == QLatin1String("VARCHAR") || type == QLatin1String("DECIMAL");
}

QString defaultRoutineParameterLength(const QString &type)
{
    if (type == QLatin1String("VARCHAR"))
        return QStringLiteral("255");
    if (type == QLatin1String("DECIMAL"))
        return QStringLiteral("10,2");
    return {};
}

QString routineStatement(const QString &database, const QString &name, bool isProcedure,
                         const QList<RoutineParameter> &parameters)
{
    QString sql =
        isProcedure ? QStringLiteral("CREATE PROCEDURE ") : QStringLiteral("CREATE FUNCTION ");
    if (!database.isEmpty())
        sql += quoteName(database) + u'.';
    sql += quoteName(name) + u'(';

    QStringList definitions;
    for (const RoutineParameter &parameter : parameters) {
        if (!parameter.name.isEmpty())
            definitions.append(parameterDefinition(parameter, isProcedure));
    }
    sql += definitions.join(QStringLiteral(", ")) + QStringLiteral(")\n");
    if (!isProcedure)
        sql += QStringLiteral("RETURNS INT\nDETERMINISTIC\n");
    sql += QStringLiteral("BEGIN\n\t-- Routine body goes here\n");
    // A function without a RETURN is refused when it is created.
    if (!isProcedure)
        sql += QStringLiteral("\tRETURN 0;\n");
    sql += QStringLiteral("END");
    return sql;
}

StatusResult runRoutineStatement(BridgeSession &session, const QString &database,
                                 const QString &sql)
{
    if (database.isEmpty())
        return session.update(sql);
    // Empty when the session has no current database (or the question failed, in which case the
    // USE below reports why).
    const QString previous = session.scalar(QStringLiteral("SELECT DATABASE()")).value.toString();
    if (const StatusResult used = session.update(QStringLiteral("USE ") + quoteName(database));
        !used.ok())
        return used;
    const StatusResult created = session.update(sql);
    // The session goes back where it was, whatever became of the routine.
    if (!previous.isEmpty() && previous != database)
        (void)session.update(QStringLiteral("USE ") + quoteName(previous));
    return created;
}
