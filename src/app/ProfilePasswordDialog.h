#pragma once

#include <QDialog>

class QAction;
class QLineEdit;

// Asks for the optional password of a profile file: the one it was exported with (import), or
// the one to protect a new export with. An empty password is a valid answer.
class ProfilePasswordDialog final : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { Import, Export };

    explicit ProfilePasswordDialog(Purpose purpose, QWidget *parent = nullptr);

    QString password() const;

private:
    void toggleEcho();

    QLineEdit *m_password = nullptr;
    QAction *m_echoToggle = nullptr;
};
