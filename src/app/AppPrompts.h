#pragma once

#include "ConnectionInfo.h"
#include "UserPrompts.h"

#include <functional>
#include <optional>

// What the widget connection editor does once it handed over the entered profile.
struct EditorReply
{
    // Taken, or there is nothing more to edit: the editor closes. Otherwise (saving failed, and
    // the user was told) it opens again, with what the user entered or with `show`.
    bool close = true;
    std::optional<ConnectionInfo> show;
};

// The main window's prompts: the common ones and the connection profile editor.
class AppPrompts : public UserPrompts
{
public:
    // Runs the widget connection editor, filled from `preset` when given, until the user cancels
    // or `take` closes it.
    virtual void editConnection(QWidget *parent, const std::optional<ConnectionInfo> &preset,
                                const std::function<EditorReply(const ConnectionInfo &)> &take);
};
