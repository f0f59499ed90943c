#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Stands in place of the designer's pages when the table's design could not be read: what could
// not be read, the server's reason, and a button to read it again. The designer's sheet styles it
// by its object name, "designerLoadFailure".
class LoadFailureNotice final : public QWidget
{
    Q_OBJECT

public:
    explicit LoadFailureNotice(QWidget *parent = nullptr);

    // Shows that the design of `table` could not be read, for the reason `error`; Reload can be
    // pressed again.
    void showFailure(const QString &table, const QString &error);
    // What the notice says, as one text.
    QString message() const;

signals:
    void reloadRequested();

private:
    QLabel *m_title = nullptr;
    QLabel *m_reason = nullptr;
    QPushButton *m_reload = nullptr;
};
