#pragma once

#include "SqlQuoting.h"

#include <QString>

class BridgeSession;

// Where RAND() without an argument goes on from in a session (@@rand_seed1, @@rand_seed2).
// Every call moves them on, so only the seeds read right before a statement are the ones its
// RAND() values came from; set again on a session, they give those values again.
struct RandomSeeds
{
    QString seed1; // both empty when unknown
    QString seed2;
    // Unknown because they were not read: the statement reads what the one before it left
    // (QueryStatement::readsPreviousStatement), which a read before it would have changed.
    bool leftUnread = false;

    bool isKnown() const { return !seed1.isEmpty() && !seed2.isEmpty(); }
};

// Whether `query`, read with `quoting`, calls RAND() without a seed of its own, whose values come
// from the session's seeds.
bool drawsRandomValues(const QString &query, SqlQuoting quoting);

// The seeds of `session` now, read without moving them on. Unknown when the read fails, or the
// server keeps them to itself (it shows 0 for both).
RandomSeeds readRandomSeeds(BridgeSession &session);
