/*
 * Builds the prompt for a profile file's password, where the purpose picks the title, the hint,
 * the accept button's label and how Return accepts. The field starts masked, and an action inside
 * it flips between masked and plain text, swapping its icon. The caller runs the dialog and reads
 * password() only after it was accepted.
 */
#include "ProfilePasswordDialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ProfilePasswordDialog::ProfilePasswordDialog(Purpose purpose, QWidget *parent)
    : QDialog(parent)
{
    // Everything that differs between the two uses is chosen from this one flag; Export takes
    // every other branch.
    const bool import = purpose == Purpose::Import;
    setWindowTitle(import ? QStringLiteral("Import Profiles") : QStringLiteral("Export Profiles"));
    setMinimumWidth(350);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(import ? QStringLiteral("Enter password to decrypt profiles:\n"
                                                         "(Leave empty if no password was set)")
                                        : QStringLiteral("Enter password to encrypt profiles:\n"
                                                         "(Leave empty for default encryption)")));

    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Password"));
    // The action sits after the text inside the line edit. toggleEcho reads the field's echo mode
    // each time instead of keeping a flag of its own, so the icon and the mode stay in step.
    m_echoToggle = m_password->addAction(QIcon(QStringLiteral(":/icons/eye.svg")),
                                         QLineEdit::TrailingPosition);
    m_echoToggle->setToolTip(QStringLiteral("Show/Hide password"));
    connect(m_echoToggle, &QAction::triggered, this, &ProfilePasswordDialog::toggleEcho);
    layout->addWidget(m_password);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *acceptButton = new QPushButton(import ? QStringLiteral("OK") : QStringLiteral("Next"));
    acceptButton->setObjectName(QStringLiteral("acceptButton"));
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"));
    // This keeps Cancel from becoming the button that Return presses after it has had focus.
    cancelButton->setAutoDefault(false);
    buttons->addWidget(acceptButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(acceptButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Return in the field accepts: the import listens to the field itself, the export lets the
    // dialog press its default button.
    if (import) {
        // Return is left to the field's returnPressed signal alone.
        acceptButton->setAutoDefault(false);
        connect(m_password, &QLineEdit::returnPressed, this, &QDialog::accept);
    } else {
        acceptButton->setDefault(true);
    }
}

QString ProfilePasswordDialog::password() const
{
    // Returned as typed, untrimmed, so blanks count and an empty field gives an empty password.
    return m_password->text();
}

void ProfilePasswordDialog::toggleEcho()
{
    // A masked field means the click reveals: Password becomes Normal, Normal goes back to
    // Password, and the icon changes with it.
    const bool hidden = m_password->echoMode() == QLineEdit::Password;
    m_password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    m_echoToggle->setIcon(
        QIcon(hidden ? QStringLiteral(":/icons/eye_off.svg") : QStringLiteral(":/icons/eye.svg")));
}
