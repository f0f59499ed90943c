/*
 * Tells whether a statement calls RAND() without a seed. Reads the session's RAND() seeds,
 * returning them only when both are real numbers.
 */
#include "RandomSeeds.h"

#include "BridgeSession.h"
#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

namespace {

// Only text that parses as an unsigned 64-bit number passes, so empty or negative text fails.
bool isSeed(const QString &text)
{
    bool ok = false;
    text.toULongLong(&ok);
    return ok;
}

} // namespace

bool drawsRandomValues(const QString &query, SqlQuoting quoting)
{
    const QList<SqlToken> tokens = tokenizeSql(query, quoting);
    const auto isSymbol = [&](qsizetype i, QChar symbol) {
        return i < tokens.size() && tokens[i].kind == SqlToken::Kind::Symbol &&
               query.at(tokens[i].start) == symbol;
    };
    // Only the word RAND followed at once by "(" and ")" matches, in any case. RAND(5), which has
    // its own seed, does not match.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == SqlToken::Kind::Word &&
            QStringView(query)
                    .mid(tokens[i].start, tokens[i].length)
                    .compare(u"RAND", Qt::CaseInsensitive) == 0 &&
            isSymbol(i + 1, u'(') && isSymbol(i + 2, u')'))
            return true;
    }
    return false;
}

RandomSeeds readRandomSeeds(BridgeSession &session)
{
    // The LIMIT, because the session's own sql_select_limit may be 0.
    const QueryResult read =
        session.query(u"SELECT @@SESSION.rand_seed1, @@SESSION.rand_seed2 LIMIT 1"_s);
    // value(0) gives an empty row when nothing came back, so the size check also covers a missing
    // row.
    const QList<QVariant> cells = read.rows.value(0);
    if (!read.ok() || cells.size() < 2)
        return {};
    const RandomSeeds seeds{cells[0].toString(), cells[1].toString()};
    if (!isSeed(seeds.seed1) || !isSeed(seeds.seed2) ||
        (seeds.seed1 == u"0"_s && seeds.seed2 == u"0"_s))
        return {};
    return seeds;
}
