#include "StatementWatch.h"

#include "MysqlSupport.h"
#include "SessionRoute.h"
#include "SideConnection.h"
#include "StatementUnits.h"

using namespace Qt::StringLiterals;

StatementWatch::Wait StatementWatch::operator()() const
{
    const auto runs = [this] {
        return units && unit != 0 && units->running() == unit;
    };
    if (!route || !runs())
        return Wait::Unknown;
    const SessionRoute::Session session = route->now();
    if (session.id == 0)
        return Wait::Unknown;
    MysqlSupport::initLibraryOnce();
    const MysqlSupport::ThreadGuard threadGuard;
    SideConnection side;
    if (!side.open(session))
        return Wait::Unknown;
    const std::optional<QString> state = side.state(session.id);
    if (!state || !runs())
        return Wait::Unknown;
    // How the server lists a statement held back by another session's lock on a table: its
    // metadata lock (any statement), or the table's own lock (LOCK TABLES, engines without rows).
    if (*state == "Waiting for table metadata lock"_L1 ||
        *state == "Waiting for table level lock"_L1)
        return Wait::TableLock;
    return Wait::Other;
}
