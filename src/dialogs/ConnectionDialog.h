#pragma once

#include "ConnectionInfo.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// Editor of one connection profile, used where the QML connection window cannot be shown.
// OK accepts and Cancel rejects without checking the fields.
class ConnectionDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectionDialog(QWidget *parent = nullptr);

    void setConnectionInfo(const ConnectionInfo &info);
    ConnectionInfo getConnectionInfo() const;

private:
    QWidget *buildGeneralPage();
    QWidget *buildSshPage();
    QWidget *buildHttpPage();

    QLineEdit *nameEdit = nullptr;
    QLineEdit *groupEdit = nullptr;
    QLineEdit *hostEdit = nullptr;
    QSpinBox *portSpin = nullptr;
    QLineEdit *userEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;

    QCheckBox *sshCheck = nullptr;
    QLineEdit *sshHostEdit = nullptr;
    QSpinBox *sshPortSpin = nullptr;
    QLineEdit *sshUserEdit = nullptr;
    QComboBox *sshAuthCombo = nullptr;
    QLineEdit *sshPasswordEdit = nullptr;
    QLineEdit *sshKeyPathEdit = nullptr;
    QLineEdit *sshPassphraseEdit = nullptr;

    QCheckBox *httpCheck = nullptr;
    QLineEdit *httpUrlEdit = nullptr;
    QCheckBox *httpBase64Check = nullptr;
};
