#pragma once

#include "DatabaseBridge.h"
#include "StatementGate.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QCompleter;
class QStandardItemModel;
class SqlCodeEditor;

// The connection and the database a query tab runs in, as its two pickers show them, and the
// words its editor completes there: fixed SQL words, the database's tables, and the columns of
// a table the user has just completed. Lists come from the server in the background; only the
// newest request of each kind is applied. A database list that could not be read (the server
// was down) is read again once the connection opens again, and meanwhile the tab keeps its
// database.
class QueryPickers final : public QObject
{
    Q_OBJECT

public:
    // The bridges are not owned; one that goes away is no longer used. `database` is chosen
    // when the server lists it, else the first of `databases` it lists, else its first one.
    QueryPickers(QComboBox *connectionPicker, QComboBox *databasePicker, SqlCodeEditor *editor,
                 DatabaseBridge *bridge, const QMap<QString, DatabaseBridge *> &connections,
                 const QString &connectionName, const QString &database,
                 const QList<QString> &databases, QObject *parent);
    ~QueryPickers() override;

    DatabaseBridge *bridge() const { return m_bridge; }
    const QString &database() const { return m_database; }
    QCompleter *completer() const { return m_completer; }

    // Fills the connection picker and chooses the tab's connection in it.
    void loadConnections();
    // The user chose an entry of a picker.
    void connectionChosen();
    void databaseChosen();
    // Makes `name` the tab's database, listing it in the picker when it is not yet.
    void useDatabase(const QString &name);
    // The connection of `bridge` was closed: it leaves the picker, and the lists asked for
    // there that wait for it are never sent. When it was the tab's, the tab has no connection
    // until the user chooses another (nothing is chosen for the user: statements must not go to
    // a server the user did not pick).
    void dropConnection(const DatabaseBridge *bridge);
    // After the editor inserted a completion: offers the columns when it names a table.
    void completionInserted(const QString &text);
    // The tab is closing: the lists it asked for and that still wait for the connection are
    // never sent. So it is when the pickers go.
    void withdraw();
    // The tab goes: what withdraw() does, and the lists it asks for from now on are never sent
    // either.
    void withdrawForGood();
    // The lists asked for and not sent wait until release() (see QueryExecution::hold).
    void hold();
    void release();
    // The lists asked for on `bridge` that wait for it are never sent.
    void withdrawOn(const DatabaseBridge *bridge);

signals:
    // The bridge or the database the tab's statements go to changed.
    void targetChanged();
    // A list could not be read from the server (`what` names it); the picker or the completion
    // list then lacks its entries.
    void listingFailed(const QString &what, const QString &error);

private:
    void createCompleter(SqlCodeEditor *editor);
    void loadDatabases();
    void applyDatabaseList(const QList<QString> &names);
    void loadTables(const QString &database);
    void loadColumns(const QString &table);
    bool isTable(const QString &name) const;

    QComboBox *m_connectionPicker;
    QComboBox *m_databasePicker;
    QMap<QString, QPointer<DatabaseBridge>> m_connections;
    QPointer<DatabaseBridge> m_bridge;
    QString m_connectionName;
    QString m_database;
    // The tab's database on each connection it has left: chosen again when it comes back.
    QMap<QString, QString> m_databaseOf;
    QList<QString> m_databases;
    QCompleter *m_completer = nullptr;
    QStandardItemModel *m_completerModel = nullptr;
    quint64 m_databaseListGeneration = 0;
    bool m_databaseListFailed = false; // the newest database list of m_bridge could not be read
    quint64 m_tableListGeneration = 0;
    StatementGates m_gates; // of the lists on their way
};
