#pragma once

#include "BridgeResults.h"

#include <QList>
#include <QString>
#include <QStringList>

class BridgeSession;

// One row of the routine wizard's parameter table.
struct RoutineParameter
{
    QString name;
    QString type;
    QString length;
    QString mode;
};

// The parameter types the wizard offers, and the length each starts with where it takes one.
const QStringList &routineParameterTypes();
bool routineTypeTakesLength(const QString &type);
// "255" for VARCHAR, "10,2" for DECIMAL (whose precision cannot exceed 65); empty otherwise.
QString defaultRoutineParameterLength(const QString &type);

// The CREATE PROCEDURE or CREATE FUNCTION statement of the wizard: the routine named in
// `database` (unqualified when that is empty), so that it is made there whatever database the
// connection's session uses; every name escaped between backticks as given (not trimmed).
// Parameters without a name are left out; a function ignores their modes and returns 0.
QString routineStatement(const QString &database, const QString &name, bool isProcedure,
                         const QList<RoutineParameter> &parameters);

// Runs the wizard's statement text, as the user may have edited it, in `database`: "USE" of it
// and the text go as one unit of the connection, so that a routine named without its database
// is made there and nowhere else, and the session's current database is put back afterwards
// (a session that had none keeps `database`). When `database` cannot be used, the text is not
// sent and the result carries the server's reason.
StatusResult runRoutineStatement(BridgeSession &session, const QString &database,
                                 const QString &sql);
