#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The confirmation before tables are dropped: "Confirm Delete" for one table, "Confirm Delete
// Multiple" for several (with the first five names), the foreign-key-checks choice, and a check
// box that must be ticked before "Delete" can be pressed.
class DropTableDialog final : public QDialog
{
    Q_OBJECT

public:
    // How the server's foreign-key checks are handled while the tables are dropped, in the
    // order the combo box offers them.
    enum class ForeignKeyChecks { Default, On, Off };

    DropTableDialog(const QList<QString> &tables, QWidget *parent);

    ForeignKeyChecks foreignKeyChecks() const;

    QLabel *messageLabel() const { return m_message; }
    QLabel *namesLabel() const { return m_names; } // null for one table
    QComboBox *foreignKeyBox() const { return m_foreignKeys; }
    QCheckBox *confirmBox() const { return m_confirm; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }

    // "(a, b, c, d, e)", or the first five followed by ", ..." for more.
    static QString namesText(const QList<QString> &tables);

private:
    QLabel *m_message = nullptr;
    QLabel *m_names = nullptr;
    QComboBox *m_foreignKeys = nullptr;
    QCheckBox *m_confirm = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
};
