/*
 * Shows the bridge's write refusal in a critical box and returns true; a null bridge or empty
 * refusal returns false.
 */
#include "RefusedBeforeAsking.h"

#include "DatabaseBridge.h"
#include "UserPrompts.h"

bool refusedBeforeAsking(const DatabaseBridge *bridge, QWidget *parent, const QString &title,
                         const QString &failure)
{
    const QString refusal = bridge ? bridge->programWriteRefusal() : QString();
    if (refusal.isEmpty())
        return false;
    UserPrompts::instance().critical(parent, title, failure + refusal);
    return true;
}
