#pragma once

#include "DumpFileNames.h"
#include "TableActionHost.h"

#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>

class DatabaseBridge;

// A host for the table actions that records what they asked of the window, as "call|db|table"
// lines, and answers from its fields. Its bridge is the test's, until `bridgeGone` is set.
class RecordingTableHost final : public TableActionHost
{
public:
    explicit RecordingTableHost(DatabaseBridge *testBridge)
        : m_bridge(testBridge)
    {}

    QStringList calls;
    QStringList statusMessages;
    bool bridgeGone = false;
    bool clipboardHasTables = false;
    bool keepTableTabs = false;     // the user keeps a tab of a table being renamed
    bool keepTableEdits = false;    // the user keeps the edits in a data tab of a changed table
    QList<TableTabPlace> tableTabs; // where the tabs of a table being renamed stand
    QList<bool> importResults;      // what each wizard run returns (false when empty)
    QList<bool> exportResults;
    // The window the actions report in: their outcomes arrive while it lives. Without one the
    // actions that wait for the server start nothing.
    QWidget *window = nullptr;
    // The handlers the design calls attached, to play a save.
    QList<std::function<void(const QString &)>> schemaHandlers;
    // Runs when the drop dialogs are asked for, in place of the user (null: they are cancelled).
    std::function<void(const QList<QString> &tables, const std::function<void()> &onDone)>
        dropHandler;

    QWidget *dialogParent() const override { return window; }
    DatabaseBridge *bridge() const override { return bridgeGone ? nullptr : m_bridge; }
    void *connectionKey() const override { return const_cast<RecordingTableHost *>(this); }
    void showStatus(const QString &message) override { statusMessages.append(message); }
    void openTableData(const QString &db, const QString &table) override
    {
        calls.append("open|" + db + "|" + table);
    }
    void openTableDesign(const QString &db, const QString &table,
                         std::function<void(const QString &)> onSchemaUpdated) override
    {
        calls.append("design|" + db + "|" + table);
        schemaHandlers.append(onSchemaUpdated);
    }
    std::optional<QList<TableTabPlace>> closeTableTabs(const QString &db,
                                                       const QString &table) override
    {
        calls.append("closeTabs|" + db + "|" + table);
        if (keepTableTabs)
            return std::nullopt;
        return tableTabs;
    }
    void reopenTableTabs(const QString &db, const QString &oldName, const QString &newName,
                         const QList<TableTabPlace> &places,
                         std::function<void(const QString &)> onSchemaUpdated) override
    {
        QStringList kinds;
        for (const TableTabPlace &place : places)
            kinds.append(place.type + "@" + QString::number(place.index));
        calls.append("reopenTabs|" + db + "|" + oldName + ">" + newName + "|" + kinds.join(','));
        schemaHandlers.append(onSchemaUpdated);
    }
    void dropTables(const QString &db, const QList<QString> &tables,
                    std::function<void()> onDone) override
    {
        calls.append("drop|" + db + "|" + QStringList(tables).join(','));
        if (dropHandler)
            dropHandler(tables, onDone);
    }
    // The action's own question, then the tabs' (answered with keepTableEdits).
    void confirmTableDataChange(const QString &db, const QList<QString> &tables,
                                const std::function<bool()> &confirm,
                                std::function<void()> proceed) override
    {
        calls.append("changeData|" + db + "|" + QStringList(tables).join(','));
        if (confirm() && !keepTableEdits)
            proceed();
    }
    void copyTables(const QString &db, const QList<QString> &tables) override
    {
        calls.append("copy|" + db + "|" + QStringList(tables).join(','));
    }
    void pasteTables(const QString &db, std::function<void()> onDone) override
    {
        calls.append("paste|" + db + "|");
        onDone();
    }
    bool hasTablesOnClipboard() const override { return clipboardHasTables; }
    void tableDataChanged(const QString &db, const QString &table) override
    {
        calls.append("changed|" + db + "|" + table);
    }
    void runImportWizard(const QString &db, const QString &table,
                         std::function<void(bool)> onFinished) override
    {
        calls.append("import|" + db + "|" + table);
        onFinished(!importResults.isEmpty() && importResults.takeFirst());
    }
    // Closes each wizard at once with the next of exportResults.
    void runExportWizard(const QString &db, const QString &table,
                         std::function<void(bool)> onClosed) override
    {
        calls.append("export|" + db + "|" + table);
        const bool exported = !exportResults.isEmpty() && exportResults.takeFirst();
        if (onClosed)
            onClosed(exported);
    }
    void dumpTables(const QString &db, const QList<TableDumpTarget> &targets) override
    {
        for (const TableDumpTarget &target : targets)
            calls.append("dump|" + db + "|" + target.table + "=" + target.filePath);
    }
    void executeSqlFile(const QString &db, const QString &path,
                        std::function<void(const QString &endStatus)> onFinished) override
    {
        calls.append("execute|" + db + "|" + path);
        onFinished(QString());
    }

    // Waits until the actions' statements have run and their outcomes were shown.
    bool waitForActions() const
    {
        return window &&
               QTest::qWaitFor(
                   [this] { return window->findChildren<QFutureWatcherBase *>().isEmpty(); },
                   20000);
    }

    // The calls of one kind, without the kind.
    QStringList callsOf(const QString &kind) const
    {
        QStringList found;
        for (const QString &call : calls) {
            if (call.startsWith(kind + '|'))
                found.append(call.mid(kind.size() + 1));
        }
        return found;
    }

private:
    DatabaseBridge *m_bridge;
};
