#include "RandomSeeds.h"

#include "BridgeSession.h"

using namespace Qt::StringLiterals;

namespace {

bool isSeed(const QString &text)
{
    bool ok = false;
    text.toULongLong(&ok);
    return ok;
}

} // namespace

RandomSeeds readRandomSeeds(BridgeSession &session)
{
    // The LIMIT, because the session's own sql_select_limit may be 0.
    const QueryResult read =
        session.query(u"SELECT @@SESSION.rand_seed1, @@SESSION.rand_seed2 LIMIT 1"_s);
    const QList<QVariant> cells = read.rows.value(0);
    if (!read.ok() || cells.size() < 2)
        return {};
    const RandomSeeds seeds{cells[0].toString(), cells[1].toString()};
    if (!isSeed(seeds.seed1) || !isSeed(seeds.seed2) ||
        (seeds.seed1 == u"0"_s && seeds.seed2 == u"0"_s))
        return {};
    return seeds;
}
