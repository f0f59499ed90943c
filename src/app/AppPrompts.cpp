#include "AppPrompts.h"

#include "ConnectionDialog.h"

void AppPrompts::editConnection(QWidget *parent, const std::optional<ConnectionInfo> &preset,
                                const std::function<bool(const ConnectionInfo &)> &take)
{
    ConnectionDialog dialog(parent);
    if (preset)
        dialog.setConnectionInfo(*preset);
    while (execDialog(&dialog) == QDialog::Accepted) {
        if (take(dialog.getConnectionInfo()))
            return;
    }
}
