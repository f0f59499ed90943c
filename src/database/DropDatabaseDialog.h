#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The confirmation before a database is dropped: the user types the database's name, and
// "Delete" can be pressed only while the text is exactly that name (same case, no blanks
// around it).
class DropDatabaseDialog final : public QDialog
{
    Q_OBJECT

public:
    DropDatabaseDialog(const QString &database, QWidget *parent);

    // The typed text is the database's name.
    bool isConfirmed() const;

    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // Refused unless the name was typed: Enter in the text field cannot get around it.
    void accept() override;

private:
    QString m_database;
    QLineEdit *m_name = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
};
