/*
 * Default implementations of the prompts: a warning box, the connection editor run modally, and a
 * menu run at a screen position.
 */
#include "UserPrompts.h"

#include "ConnectionDialog.h"

#include <QMenu>
#include <QMessageBox>

void UserPrompts::warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

std::optional<ConnectionInfo>
UserPrompts::editNewConnection(QWidget *parent, const std::optional<ConnectionInfo> &preset)
{
    ConnectionDialog dialog(parent);
    if (preset)
        dialog.setConnectionInfo(*preset);
    // A rejected dialog gives no profile; the entered one is read only after Accept.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getConnectionInfo();
}

QAction *UserPrompts::execMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}
