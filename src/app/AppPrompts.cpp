/*
 * Runs the connection dialog in a loop: each accept hands the entered profile to take, whose reply
 * either closes the editor or reopens it, optionally refilled with another profile.
 */
#include "AppPrompts.h"

#include "ConnectionDialog.h"

void AppPrompts::editConnection(QWidget *parent, const std::optional<ConnectionInfo> &preset,
                                const std::function<EditorReply(const ConnectionInfo &)> &take)
{
    ConnectionDialog dialog(parent);
    if (preset)
        dialog.setConnectionInfo(*preset);
    while (execDialog(&dialog) == QDialog::Accepted) {
        const EditorReply reply = take(dialog.getConnectionInfo());
        if (reply.close)
            return;
        if (reply.show)
            dialog.setConnectionInfo(*reply.show);
    }
}
