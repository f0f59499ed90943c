#include "AppPrompts.h"

#include "ConnectionDialog.h"

std::optional<ConnectionInfo>
AppPrompts::editNewConnection(QWidget *parent, const std::optional<ConnectionInfo> &preset)
{
    ConnectionDialog dialog(parent);
    if (preset)
        dialog.setConnectionInfo(*preset);
    if (execDialog(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.getConnectionInfo();
}
