#pragma once

#include "ColumnDefinition.h"
#include "LatestRequest.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class ChecksPage;
class CommentPage;
class DatabaseBridge;
class DesignerLoads;
class DesignerPage;
class DesignerToolBar;
class FieldsPage;
class ForeignKeysPage;
class IndexesPage;
class InputBlock;
class LoadFailureNotice;
class OptionsPage;
class PutBackNotice;
class QTabWidget;
struct SaveOutcome;
class SaveStop;
struct SavePlan;
class SqlPreviewPage;
class TriggersPage;

// The design tab of one existing table: its pages (Fields, Indexes, Foreign Keys, Options,
// Checks, Triggers, Comment, SQL Preview) under a top bar with the Save button and the tools
// of the page on show. The designer loads the table in the background once it is placed in
// its tab, keeps the dirty flag with its "* " mark on the tab title, and hands each concern to
// the page that owns it.
class TableDesigner final : public QWidget
{
    Q_OBJECT

public:
    using ColumnDefinition = ::ColumnDefinition;

    TableDesigner(const QString &database, const QString &table, DatabaseBridge *bridge,
                  QWidget *parent = nullptr);
    ~TableDesigner() override;

    // Unsaved changes: the design was edited, or a page holds edits it writes itself.
    bool isDirty() const;
    // Sets the flag and the tab title's "* " mark; does nothing while a load fills a page.
    void setDirty(bool dirty);
    // A save started by saveChanges runs on the connection, or its pages still read back the
    // table it left; it ends with saveFinished.
    bool isSaving() const { return m_saving; }
    // Whether the latest save that ended was stopped by the user (stopSave) before it was done.
    bool saveWasStopped() const { return m_saveStopped; }
    // Whether the save that runs can be stopped now: not once it was, nor while it puts back what
    // it had changed before its work ended, nor once its outcome is in.
    bool canStopSave() const { return m_saveStoppable; }
    // What the tab says of the save that runs beyond that it runs, while it puts back what it
    // had changed before its work ended (what, what it waits for, why it cannot be stopped);
    // empty otherwise.
    QString saveNotice() const;

signals:
    void schemaUpdated(const QString &tableName);
    // After a save that ran its statements, once its outcome was shown and every page shows the
    // table as the save left it: `saved` when all of them succeeded and the design is clean.
    void saveFinished(bool saved);
    // saveNotice() or canStopSave() changed.
    void saveNoticeChanged();

public slots:
    void saveChanges();
    // Stops the save that runs (the Stop beside Save, SaveStop): what it has not done is not
    // done, what it changed before is said, and the design keeps the edits.
    void stopSave();
    void reloadTheme();
    void addColumn();
    void insertColumn();
    void removeColumn();
    void togglePrimaryKey();
    void moveColumnUp();
    void moveColumnDown();
    void showContextMenu(const QPoint &pos);
    void duplicateColumn();
    void onCurrentRowChanged(int row);
    void updateSelectedColumnProperty();
    void updateTableComment();
    void addCheck();
    void removeCheck();
    void addTrigger();
    void removeTrigger();
    void onTriggerRowChanged(int row);

private:
    void setupUI();
    void addPage(DesignerPage *page, const QString &title, int toolRow);
    void onTabChanged(int index);
    void startLoads();
    void loadSchema();
    void loadTableComment();
    void applyColumns(const ColumnsLoad &load);
    // Fills the Fields page with the columns read; when they could not be read, the notice that
    // says why stands in place of the pages, and nothing can be edited or saved.
    void showColumns(const ColumnsLoad &load);
    void removeConstraintsReferencingColumns(const QSet<QString> &columns);
    void refreshDirtyMark();
    QTabWidget *hostTabWidget() const;
    SavePlan collectSavePlan(const QList<ColumnDefinition> &rows) const;
    void blockWhileSaving(bool stoppable);
    void setSaveStoppable(bool stoppable);
    void showSaveOutcome(const SavePlan &plan, const SaveOutcome &outcome);
    void applySaveOutcome(const SavePlan &plan, const SaveOutcome &outcome);
    void showStopped(const SaveOutcome &outcome, const QString &notes);
    void endSaveOnceReloaded();

    bool dirty = false;
    bool loading = false;                    // a load fills a page: its changes are not edits
    bool m_saving = false;                   // a save runs: a second one waits for the next click
    std::optional<bool> m_saveShown;         // its outcome was shown: whether it succeeded
    bool m_columnsUnread = false;            // the last read of the columns failed
    std::unique_ptr<InputBlock> m_saveBlock; // the design takes no edit while it is saved
    std::shared_ptr<SaveStop> m_saveStop;    // of the save that runs
    LatestRequest m_saveRequests;            // a save that ended before its unit began is dropped
    bool m_saveStopped = false;
    bool m_saveStoppable = false;
    QString databaseName;
    QString tableName;
    QPointer<DatabaseBridge> bridge;
    DesignerLoads *loads = nullptr;
    DesignerToolBar *toolbar = nullptr;
    PutBackNotice *m_putBackNotice = nullptr;
    LoadFailureNotice *m_loadFailure = nullptr;
    QTabWidget *m_tabs = nullptr;
    FieldsPage *m_fields = nullptr;
    IndexesPage *m_indexes = nullptr;
    ForeignKeysPage *m_foreignKeys = nullptr;
    OptionsPage *m_options = nullptr;
    ChecksPage *m_checks = nullptr;
    TriggersPage *m_triggers = nullptr;
    SqlPreviewPage *m_preview = nullptr;
    CommentPage *m_comment = nullptr;
    QList<DesignerPage *> m_pages;
    QList<int> m_toolRowOfTab; // the top bar's tool row for each page
};
