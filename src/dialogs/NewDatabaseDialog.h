#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTextEdit;

// The widget form of the New Database dialog, shown where the QML window cannot be: a name, a
// character set and a collation from fixed lists, and the statement on a second tab. It runs
// nothing; its caller reads the statement and the name after exec().
class NewDatabaseDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit NewDatabaseDialog(QWidget *parent = nullptr);

    // The statement to run, on one line without a terminator; the name is escaped.
    QString getStartSql() const;
    // The entered name, trimmed; empty when none was entered.
    QString getDatabaseName() const;

public slots:
    void updatePreview();
    void onCharsetChanged(const QString &charset);

private:
    void setupUi();
    void applyTheme();
    void populateCharsets();

    QLineEdit *nameEdit = nullptr;
    QComboBox *charsetCombo = nullptr;
    QComboBox *collationCombo = nullptr;
    QTextEdit *previewEdit = nullptr;
};
