#pragma once

#include "ConnectionInfo.h"

#include <optional>

class QAction;
class QMenu;
class QPoint;
class QString;
class QWidget;

// The modal questions and notices of the main window. Every one of them runs a nested event
// loop, so tests put their own answers in place of this class.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    virtual void warning(QWidget *parent, const QString &title, const QString &text);

    // Runs the connection editor for a new profile, filled from `preset` when given; the entered
    // profile, or nothing when the user cancelled.
    virtual std::optional<ConnectionInfo>
    editNewConnection(QWidget *parent, const std::optional<ConnectionInfo> &preset);

    // Shows the menu at `globalPos` and returns the chosen entry, or null.
    virtual QAction *execMenu(QMenu *menu, const QPoint &globalPos);
};
