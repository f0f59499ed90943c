/*
 * Keeps a query tab's connection and database pickers, and its completion list, in step with the
 * chosen connection. Choosing a connection loads its databases. Settling on a database loads its
 * tables into the completer model, and inserting a completed table name loads that table's
 * columns. Every listing is requested through m_gates.open for the current bridge, so withdraw,
 * hold and release act on listings still waiting. Generation counters drop answers that a newer
 * request has replaced, and m_databaseOf remembers the tab's database for each connection name.
 */
#include "QueryPickers.h"

#include "QueryCompletion.h"
#include "SqlCodeEditor.h"

#include "WhenFinished.h"

#include <QComboBox>
#include <QCompleter>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>

using namespace Qt::StringLiterals;

QueryPickers::QueryPickers(QComboBox *connectionPicker, QComboBox *databasePicker,
                           SqlCodeEditor *editor, DatabaseBridge *bridge,
                           const QMap<QString, DatabaseBridge *> &connections,
                           const QString &connectionName, const QString &database,
                           const QList<QString> &databases, QObject *parent)
    : QObject(parent)
    , m_connectionPicker(connectionPicker)
    , m_databasePicker(databasePicker)
    , m_bridge(bridge)
    , m_connectionName(connectionName)
    , m_database(database)
    , m_databases(databases)
{
    for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
        m_connections.insert(it.key(), it.value());
        DatabaseBridge *connection = it.value();
        if (!connection)
            continue;
        // The database list is read again when a new session opens, but only after the last
        // listing failed and only for the connection the tab is using.
        connect(connection, &DatabaseBridge::sessionOpened, this, [this, connection] {
            if (m_databaseListFailed && m_bridge == connection)
                loadDatabases();
        });
    }
    createCompleter(editor);
}

QueryPickers::~QueryPickers()
{
    withdraw();
}

void QueryPickers::withdraw()
{
    m_gates.withdraw();
}

void QueryPickers::withdrawForGood()
{
    m_gates.withdrawForGood();
}

void QueryPickers::hold()
{
    m_gates.hold();
}

void QueryPickers::release()
{
    m_gates.release();
}

void QueryPickers::withdrawOn(const DatabaseBridge *bridge)
{
    m_gates.withdrawOn(bridge);
}

// The completer belongs to the tab, its model to the completer.
void QueryPickers::createCompleter(SqlCodeEditor *editor)
{
    m_completer = new QCompleter(parent());
    m_completerModel = new QStandardItemModel(m_completer);
    m_completer->setModel(m_completerModel);
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setWrapAround(false);
    editor->setCompleter(m_completer);
    // The completer starts with no tables until a database is settled on.
    QueryCompletion::setTables(m_completerModel, {});
}

void QueryPickers::loadConnections()
{
    m_connectionPicker->clear();
    const QIcon icon(u":/icons/connection_default.svg"_s);
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        m_connectionPicker->addItem(icon, it.key());
    const int current =
        m_connectionPicker->findText(m_connectionName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A name that is not in the picker falls back to the first connection.
    m_connectionPicker->setCurrentIndex(qMax(0, current));
    if (m_connectionPicker->count() > 0)
        connectionChosen();
}

void QueryPickers::connectionChosen()
{
    const QString name = m_connectionPicker->currentText();
    // Text that names no known connection, such as an empty picker, changes nothing.
    if (!m_connections.contains(name))
        return;
    // Each connection keeps the tab's database there, to come back to.
    if (name != m_connectionName) {
        // Only a non-empty database is remembered, so an empty one keeps the earlier entry. A
        // connection seen for the first time gets an empty database here, and applyDatabaseList
        // then picks one.
        if (!m_database.isEmpty())
            m_databaseOf.insert(m_connectionName, m_database);
        m_database = m_databaseOf.value(name);
    }
    m_connectionName = name;
    m_bridge = m_connections.value(name);
    emit targetChanged();
    loadDatabases();
}

void QueryPickers::dropConnection(const DatabaseBridge *bridge)
{
    if (!bridge)
        return;
    // Listings still waiting for this connection are withdrawn before its entries are removed.
    withdrawOn(bridge);
    const QSignalBlocker blocker(m_connectionPicker);
    // Several names may map to the same bridge, and each of them is removed along with its
    // remembered database.
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it.value().data() != bridge) {
            ++it;
            continue;
        }
        const int item =
            m_connectionPicker->findText(it.key(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (item >= 0)
            m_connectionPicker->removeItem(item);
        m_databaseOf.remove(it.key());
        it = m_connections.erase(it);
    }
    if (m_bridge.data() != bridge)
        return;
    m_bridge = nullptr;
    m_connectionPicker->setCurrentIndex(-1);
    // Raising both generations drops any database or table list that is still on its way.
    ++m_databaseListGeneration;
    ++m_tableListGeneration;
    m_databaseListFailed = false;
    m_databasePicker->clear();
    m_database.clear();
    emit targetChanged();
}

void QueryPickers::loadDatabases()
{
    m_databasePicker->clear();
    // The generation is raised before the null check, so an older answer is dropped even when no
    // connection is left.
    const quint64 generation = ++m_databaseListGeneration;
    m_databaseListFailed = false;
    if (!m_bridge)
        return;
    whenFinished(this, m_bridge->getDatabasesResult(m_gates.open(m_bridge)),
                 [this, generation](const ListResult &names) {
                     if (generation != m_databaseListGeneration)
                         return;
                     m_databaseListFailed = !names.ok();
                     if (m_databaseListFailed) {
                         // The tab stays in its database, which the list shows once it can be read.
                         emit listingFailed(u"SHOW DATABASES"_s, names.error);
                         return;
                     }
                     applyDatabaseList(names.values);
                 });
}

void QueryPickers::applyDatabaseList(const QList<QString> &names)
{
    QList<QString> sorted = names;
    // The sort ignores case and is stable, so names that differ only in case keep the server's
    // order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_databasePicker->clear();
    const QIcon active(u":/icons/database_active.svg"_s);
    const QIcon inactive(u":/icons/database.svg"_s);
    for (const QString &name : std::as_const(sorted))
        m_databasePicker->addItem(m_databases.contains(name) ? active : inactive, name);

    // The order of preference is the tab's current database, then m_databases in their order. For
    // example, if "shop" is not listed and m_databases is ["app", "log"] with only "log" listed,
    // "log" is chosen.
    QList<QString> candidates = m_databases;
    if (!m_database.isEmpty())
        candidates.prepend(m_database);
    const auto listed = std::find_if(candidates.cbegin(), candidates.cend(),
                                     [&](const QString &name) { return sorted.contains(name); });
    if (listed != candidates.cend()) {
        useDatabase(*listed);
    } else if (!sorted.isEmpty()) {
        // When none of the candidates is listed, the first name in sorted order is used.
        useDatabase(sorted.first());
    } else {
        // With no databases listed the tab has no database, and the table list is not touched.
        m_database.clear();
        emit targetChanged();
    }
}

void QueryPickers::databaseChosen()
{
    const QString name = m_databasePicker->currentText();
    // A cleared picker reports empty text, which is ignored.
    if (!name.isEmpty())
        useDatabase(name);
}

void QueryPickers::useDatabase(const QString &name)
{
    int index = m_databasePicker->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A name missing from the list, for example after a failed listing, is added so the picker can
    // still show it.
    if (index < 0) {
        m_databasePicker->addItem(QIcon(u":/icons/database.svg"_s), name);
        index = m_databasePicker->count() - 1;
    }
    m_databasePicker->setCurrentIndex(index);
    m_database = name;
    emit targetChanged();
    loadTables(name);
}

void QueryPickers::loadTables(const QString &database)
{
    // The generation is raised even when nothing is loaded, so a table list for an earlier
    // database is dropped.
    const quint64 generation = ++m_tableListGeneration;
    if (database.isEmpty() || !m_bridge)
        return;
    whenFinished(this, m_bridge->getTablesResult(database, m_gates.open(m_bridge)),
                 [this, generation, database](const ListResult &tables) {
                     if (generation != m_tableListGeneration)
                         return;
                     if (!tables.ok())
                         emit listingFailed(u"SHOW TABLES FROM "_s + database, tables.error);
                     // The model is set from the returned values whether or not the listing
                     // succeeded.
                     QueryCompletion::setTables(m_completerModel, tables.values);
                 });
}

void QueryPickers::completionInserted(const QString &text)
{
    // Only names that match an entry of the completer model load columns.
    if (isTable(text))
        loadColumns(text);
}

// Every entry counts, keywords included: a table may be named like one.
bool QueryPickers::isTable(const QString &name) const
{
    return QueryCompletion::hasEntry(m_completerModel, name);
}

void QueryPickers::loadColumns(const QString &table)
{
    if (m_database.isEmpty() || table.isEmpty() || !m_bridge)
        return;
    // The database is captured now, so columns that arrive after the tab has switched database are
    // not added.
    const QString database = m_database;
    whenFinished(this, m_bridge->getColumnsResult(database, table, m_gates.open(m_bridge)),
                 [this, database, table](const ListResult &columns) {
                     if (database != m_database)
                         return; // the columns of a table of another database
                     if (!columns.ok()) {
                         emit listingFailed(u"SHOW COLUMNS FROM "_s + table, columns.error);
                         return;
                     }
                     QueryCompletion::addColumns(m_completerModel, columns.values);
                     m_completer->setModelSorting(QCompleter::UnsortedModel);
                 });
}
