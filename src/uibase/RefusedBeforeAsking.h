#pragma once

class DatabaseBridge;
class QString;
class QWidget;

// For an action that writes on the connection of `bridge` and asks the user something first (is
// it meant, what of the unsaved work of the tabs it closes, which name): true when the program's
// writes on that connection are refused now for a transaction a query tab holds open
// (DatabaseBridge::programWriteRefusal), which it says at once in the box the action's failure
// is shown in, `title` over `failure` and the refusal. The action then stops before it asks
// anything, closes a tab or discards an edit. False for a null bridge: the action finds it gone.
[[nodiscard]] bool refusedBeforeAsking(const DatabaseBridge *bridge, QWidget *parent,
                                       const QString &title, const QString &failure);
