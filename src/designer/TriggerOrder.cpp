/*
 * Follows the place of each trigger among its siblings of one timing and event while a save drops
 * and creates them one after the other. The constructor lists the loaded triggers in the server's
 * order. placement() anchors a trigger to the nearest sibling that the list still shows on the
 * server. dropped() and created() must be called after each drop and create, so that later
 * placements name only triggers that exist.
 */
#include "TriggerOrder.h"

#include "SqlTextHelpers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

TriggerOrder::TriggerOrder(const QList<TriggerDefinition> &loaded)
{
    QList<TriggerDefinition> ordered = loaded;
    // Only the order within one timing and event matters, since nameAt passes over other places;
    // stable_sort keeps the loaded order among equal action orders. Example: A BEFORE INSERT 1, B
    // AFTER INSERT 1 and C BEFORE INSERT 2 give A, B, C, and nameAt from A finds C.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TriggerDefinition &a, const TriggerDefinition &b) {
                         return a.actionOrder < b.actionOrder;
                     });
    for (const TriggerDefinition &trigger : std::as_const(ordered))
        m_places.append({trigger.timing, trigger.event, trigger.serverName, trigger.serverName});
}

qsizetype TriggerOrder::keptPlace(const QString &serverName, const TriggerDefinition &trigger) const
{
    if (serverName.isEmpty())
        return -1;
    const auto found =
        std::find_if(m_places.cbegin(), m_places.cend(),
                     [&serverName](const Place &place) { return place.loadedName == serverName; });
    // A trigger moved to another timing or event keeps no place and goes after its new siblings.
    if (found == m_places.cend() || found->timing != trigger.timing ||
        found->event != trigger.event) {
        return -1;
    }
    return found - m_places.cbegin();
}

// The nearest trigger on the server from `index` on in direction `step`, among the siblings of
// the place at `index`.
QString TriggerOrder::nameAt(qsizetype index, qsizetype step) const
{
    const Place &from = m_places.at(index);
    for (qsizetype i = index + step; i >= 0 && i < m_places.size(); i += step) {
        const Place &place = m_places.at(i);
        // Places emptied by dropped() are passed over, so the anchor is always a trigger that is
        // on the server.
        if (place.timing == from.timing && place.event == from.event && !place.name.isEmpty())
            return place.name;
    }
    return {};
}

QString TriggerOrder::placement(const QString &serverName, const TriggerDefinition &trigger) const
{
    const qsizetype index = keptPlace(serverName, trigger);
    if (index < 0)
        return {};
    if (const QString next = nameAt(index, 1); !next.isEmpty())
        return "PRECEDES "_L1 + quoteName(next);
    if (const QString previous = nameAt(index, -1); !previous.isEmpty())
        return "FOLLOWS "_L1 + quoteName(previous);
    return {};
}

void TriggerOrder::dropped(const QString &serverName)
{
    for (Place &place : m_places) {
        if (place.loadedName == serverName)
            place.name.clear();
    }
}

void TriggerOrder::created(const QString &serverName, const TriggerDefinition &trigger)
{
    const qsizetype index = keptPlace(serverName, trigger);
    // Otherwise the server put it after its siblings, so it becomes a new last place with no
    // loaded name.
    if (index >= 0)
        m_places[index].name = trigger.name;
    else
        m_places.append({trigger.timing, trigger.event, QString(), trigger.name});
}
