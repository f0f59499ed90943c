#pragma once

#include "ConnectionInfo.h"
#include "UserPrompts.h"

#include <optional>

// The main window's prompts: the common ones and the connection profile editor.
class AppPrompts : public UserPrompts
{
public:
    // Runs the connection editor for a new profile, filled from `preset` when given; the entered
    // profile, or nothing when the user cancelled.
    virtual std::optional<ConnectionInfo>
    editNewConnection(QWidget *parent, const std::optional<ConnectionInfo> &preset);
};
