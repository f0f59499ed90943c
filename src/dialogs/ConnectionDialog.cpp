#include "ConnectionDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QSpinBox *makePortSpin(int value)
{
    auto *spin = new QSpinBox;
    spin->setRange(1, 65535);
    spin->setValue(value);
    spin->setFixedWidth(120);
    return spin;
}

QLineEdit *makeSecretEdit()
{
    auto *edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void addRow(QGridLayout *grid, const QString &label, QWidget *field)
{
    const int row = grid->rowCount();
    auto *labelWidget = new QLabel(label);
    labelWidget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(labelWidget, row, 0);
    grid->addWidget(field, row, 1, Qt::AlignVCenter);
}

QGridLayout *makeGrid(QWidget *owner)
{
    auto *grid = new QGridLayout(owner);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    return grid;
}

// A page holding a switch and the panel of fields that the switch enables.
QWidget *makeSwitchedPage(QCheckBox *check, QWidget *panel)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(15);
    layout->addWidget(check);
    layout->addWidget(panel);
    layout->addStretch();
    panel->setEnabled(false);
    QObject::connect(check, &QCheckBox::toggled, panel, &QWidget::setEnabled);
    return page;
}

} // namespace

ConnectionDialog::ConnectionDialog(QWidget *parent)
    : QDialog(parent)
{
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(15);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("connectionDialogTabs"));
    tabs->addTab(buildGeneralPage(), QStringLiteral("General"));
    tabs->addTab(buildSshPage(), QStringLiteral("SSH"));
    tabs->addTab(buildHttpPage(), QStringLiteral("HTTP"));
    layout->addWidget(tabs);

    auto *buttons = new QHBoxLayout;
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    okButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    nameEdit->setFocus();
    setWindowTitle(QStringLiteral("New Connection"));
}

QWidget *ConnectionDialog::buildGeneralPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *form = new QWidget;
    QGridLayout *grid = makeGrid(form);
    grid->setContentsMargins(0, 0, 0, 0);

    nameEdit = new QLineEdit(QStringLiteral("Local MySQL"));
    groupEdit = new QLineEdit;
    groupEdit->setPlaceholderText(QStringLiteral("Optional"));
    hostEdit = new QLineEdit(QStringLiteral("localhost"));
    portSpin = makePortSpin(3306);
    userEdit = new QLineEdit(QStringLiteral("root"));
    passwordEdit = makeSecretEdit();
    passwordEdit->setPlaceholderText(QStringLiteral("Password"));

    addRow(grid, QStringLiteral("Connection Name:"), nameEdit);
    addRow(grid, QStringLiteral("Group:"), groupEdit);
    addRow(grid, QStringLiteral("Host:"), hostEdit);
    addRow(grid, QStringLiteral("Port:"), portSpin);
    addRow(grid, QStringLiteral("Username:"), userEdit);
    addRow(grid, QStringLiteral("Password:"), passwordEdit);
    grid->setAlignment(portSpin, Qt::AlignLeft | Qt::AlignVCenter);

    layout->addWidget(form);
    layout->addStretch();
    return page;
}

QWidget *ConnectionDialog::buildSshPage()
{
    sshCheck = new QCheckBox(QStringLiteral("Use SSH Tunnel"));
    auto *panel = new QWidget;
    QGridLayout *grid = makeGrid(panel);
    grid->setContentsMargins(0, 10, 0, 0);

    sshHostEdit = new QLineEdit;
    sshPortSpin = makePortSpin(22);
    sshUserEdit = new QLineEdit;
    sshAuthCombo = new QComboBox;
    sshAuthCombo->addItems({QStringLiteral("Password"), QStringLiteral("Public Key"),
                            QStringLiteral("Password and Public Key")});
    sshPasswordEdit = makeSecretEdit();
    sshKeyPathEdit = new QLineEdit;
    sshPassphraseEdit = makeSecretEdit();

    addRow(grid, QStringLiteral("Host Name / IP Address:"), sshHostEdit);
    addRow(grid, QStringLiteral("Port:"), sshPortSpin);
    addRow(grid, QStringLiteral("User Name:"), sshUserEdit);
    addRow(grid, QStringLiteral("Authentication Method:"), sshAuthCombo);
    addRow(grid, QStringLiteral("Password:"), sshPasswordEdit);
    addRow(grid, QStringLiteral("Private Key:"), sshKeyPathEdit);
    addRow(grid, QStringLiteral("Passphrase:"), sshPassphraseEdit);
    grid->setAlignment(sshPortSpin, Qt::AlignLeft | Qt::AlignVCenter);
    return makeSwitchedPage(sshCheck, panel);
}

QWidget *ConnectionDialog::buildHttpPage()
{
    httpCheck = new QCheckBox(QStringLiteral("Use HTTP Tunnel"));
    auto *panel = new QWidget;
    QGridLayout *grid = makeGrid(panel);
    grid->setContentsMargins(0, 10, 0, 0);

    httpUrlEdit = new QLineEdit;
    httpBase64Check = new QCheckBox(QStringLiteral("Encode outgoing query with base64"));
    addRow(grid, QStringLiteral("Tunnel URL:"), httpUrlEdit);
    grid->addWidget(httpBase64Check, grid->rowCount(), 1);
    return makeSwitchedPage(httpCheck, panel);
}

void ConnectionDialog::setConnectionInfo(const ConnectionInfo &info)
{
    nameEdit->setText(info.displayName);
    groupEdit->setText(info.group);
    hostEdit->setText(info.host);
    portSpin->setValue(info.port);
    userEdit->setText(info.username);
    passwordEdit->setText(info.password);
    sshCheck->setChecked(info.useSsh);
    sshHostEdit->setText(info.sshHost);
    sshPortSpin->setValue(info.sshPort);
    sshUserEdit->setText(info.sshUser);
    sshPasswordEdit->setText(info.sshPassword);
    sshAuthCombo->setCurrentIndex(qMax(
        0, sshAuthCombo->findText(info.sshAuthMethod, Qt::MatchExactly | Qt::MatchCaseSensitive)));
    sshKeyPathEdit->setText(info.sshKeyPath);
    sshPassphraseEdit->setText(info.sshPassphrase);
    httpCheck->setChecked(info.useHttp);
    httpUrlEdit->setText(info.httpUrl);
    httpBase64Check->setChecked(info.httpUseBase64);
    setWindowTitle(QStringLiteral("Edit Connection - ") + info.displayName);
}

ConnectionInfo ConnectionDialog::getConnectionInfo() const
{
    ConnectionInfo info;
    info.displayName = nameEdit->text();
    info.group = groupEdit->text();
    info.host = hostEdit->text();
    info.port = portSpin->value();
    info.username = userEdit->text();
    info.password = passwordEdit->text();
    info.useSsh = sshCheck->isChecked();
    info.sshHost = sshHostEdit->text();
    info.sshPort = sshPortSpin->value();
    info.sshUser = sshUserEdit->text();
    info.sshPassword = sshPasswordEdit->text();
    info.sshAuthMethod = sshAuthCombo->currentText();
    info.sshKeyPath = sshKeyPathEdit->text();
    info.sshPassphrase = sshPassphraseEdit->text();
    info.useHttp = httpCheck->isChecked();
    info.httpUrl = httpUrlEdit->text();
    info.httpUseBase64 = httpBase64Check->isChecked();
    return info;
}
