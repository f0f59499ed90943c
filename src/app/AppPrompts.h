#pragma once

#include "ConnectionInfo.h"
#include "UserPrompts.h"

#include <functional>
#include <optional>

// The main window's prompts: the common ones and the connection profile editor.
class AppPrompts : public UserPrompts
{
public:
    // Runs the widget connection editor, filled from `preset` when given, until the user cancels
    // or `take` accepts the entered profile. When `take` refuses it (saving failed, and the user
    // was told), the editor opens again with what the user entered.
    virtual void editConnection(QWidget *parent, const std::optional<ConnectionInfo> &preset,
                                const std::function<bool(const ConnectionInfo &)> &take);
};
