#pragma once

#include "ConnectionInfo.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// Editor of one connection profile, used where the QML connection window cannot be shown. OK
// accepts and Cancel rejects without checking the fields; "Test Connection" tries the entered
// settings on a connection of its own.
class ConnectionDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectionDialog(QWidget *parent = nullptr);

    void setConnectionInfo(const ConnectionInfo &info);
    // The profile as entered. The dialog has no field for the database, so it comes back empty:
    // callers that edit a stored profile keep the stored one.
    ConnectionInfo getConnectionInfo() const;

private:
    void setupUi();
    void applyTheme();
    QWidget *buildGeneralPage();
    QWidget *buildSshPage();
    QWidget *buildHttpPage();
    void showAuthenticationRows();
    void chooseKeyFile();
    void testConnection();

    QTabWidget *tabs = nullptr;
    QPushButton *testButton = nullptr;

    QLineEdit *nameEdit = nullptr;
    QLineEdit *groupEdit = nullptr;
    QLineEdit *hostEdit = nullptr;
    QSpinBox *portSpin = nullptr;
    QLineEdit *userEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QCheckBox *savePasswordCheck = nullptr;

    QCheckBox *sshCheck = nullptr;
    QLineEdit *sshHostEdit = nullptr;
    QSpinBox *sshPortSpin = nullptr;
    QLineEdit *sshUserEdit = nullptr;
    QComboBox *sshAuthCombo = nullptr;
    QLabel *sshPasswordLabel = nullptr;
    QWidget *sshPasswordRow = nullptr;
    QLineEdit *sshPasswordEdit = nullptr;
    QCheckBox *saveSshPasswordCheck = nullptr;
    QLabel *sshKeyLabel = nullptr;
    QWidget *sshKeyRow = nullptr;
    QLineEdit *sshKeyPathEdit = nullptr;
    QLabel *sshPassphraseLabel = nullptr;
    QWidget *sshPassphraseRow = nullptr;
    QLineEdit *sshPassphraseEdit = nullptr;
    QCheckBox *savePassphraseCheck = nullptr;

    QCheckBox *httpCheck = nullptr;
    QLineEdit *httpUrlEdit = nullptr;
    QCheckBox *httpBase64Check = nullptr;
};
