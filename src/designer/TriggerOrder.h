#pragma once

#include "TriggerDefinition.h"

#include <QList>
#include <QString>

// The order in which the server runs a table's triggers of each timing and event, followed
// through a save that drops and creates them one after the other. The server puts a created
// trigger after its siblings unless told where it goes; this says where, so that a trigger
// created again keeps the place its loaded form had.
class TriggerOrder
{
public:
    // The triggers as loaded, each with its place among its siblings.
    explicit TriggerOrder(const QList<TriggerDefinition> &loaded);

    // Where `trigger` goes when it is created in place of the loaded `serverName`:
    // "PRECEDES `next`" with the nearest sibling after that place still on the server, else
    // "FOLLOWS `previous`" with the nearest one before it. Empty when no sibling is left, when
    // no trigger of that name was loaded (a new trigger) or when `trigger` has another timing or
    // event than the loaded one: then it goes after its siblings.
    QString placement(const QString &serverName, const TriggerDefinition &trigger) const;
    // The loaded `serverName` left the server; its place stays for its new form.
    void dropped(const QString &serverName);
    // `trigger` was created with the placement above.
    void created(const QString &serverName, const TriggerDefinition &trigger);

private:
    struct Place
    {
        QString timing;
        QString event;
        QString loadedName; // the server name at the load; empty for a place taken since
        QString name;       // the trigger in this place now; empty while there is none
    };
    // The loaded `serverName`'s place when `trigger` keeps it, else -1.
    qsizetype keptPlace(const QString &serverName, const TriggerDefinition &trigger) const;
    QString nameAt(qsizetype index, qsizetype step) const;

    QList<Place> m_places; // in the server's order within each timing and event
};
