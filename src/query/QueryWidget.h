#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class DatabaseBridge;
class QPlainTextEdit;

// The SQL editor tab of one connection.
class QueryWidget : public QWidget
{
    Q_OBJECT

public:
    QueryWidget(DatabaseBridge *bridge, const QString &connectionName,
                const QMap<QString, DatabaseBridge *> &connections, const QString &db,
                const QStringList &databases, QWidget *parent = nullptr);

    // True from the first edit of the text until setQueryText or a successful saveQuery.
    bool hasUnsavedChanges() const;
    // Asks for a file and writes the text to it; hasUnsavedChanges() tells whether it worked.
    void saveQuery();
    QString getQueryText() const;
    void setQueryText(const QString &text);

public slots:
    void reloadTheme();

signals:
    void modificationChanged(bool modified);

private:
    void setUnsaved(bool unsaved);

    QPlainTextEdit *m_editor = nullptr;
    bool m_unsaved = false;
};
