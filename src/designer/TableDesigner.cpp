#include "TableDesigner.h"

#include "BridgeSession.h"
#include "ChecksPage.h"
#include "ColumnClauses.h"
#include "CommentPage.h"
#include "DatabaseBridge.h"
#include "DesignSave.h"
#include "DesignerLoads.h"
#include "DesignerPage.h"
#include "DesignerStyle.h"
#include "DesignerToolBar.h"
#include "FieldsGridRows.h"
#include "FieldsPage.h"
#include "ForeignKeysPage.h"
#include "IndexesPage.h"
#include "InputBlock.h"
#include "LoadFailureNotice.h"
#include "OptionsPage.h"
#include "ProgramModeRead.h"
#include "PutBackNotice.h"
#include "SaveStop.h"
#include "SaveWarnings.h"
#include "SqlPreviewPage.h"
#include "ThemeManager.h"
#include "TriggersPage.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

SaveOutcome stoppedBeforeItBegan()
{
    SaveOutcome outcome;
    outcome.stopped = true;
    outcome.error = SaveStop::stoppedError();
    return outcome;
}

// When a stop that did not end the save came, no more than the program knows of it.
QString lateStopNote(const std::optional<SaveStop::LateStop> &late)
{
    if (!late)
        return {};
    const QString came = u"\n\nThe stop came %1 the server had answered the last statement of the "
                         "save that a stop can end"_s;
    switch (*late) {
    case SaveStop::LateStop::AfterTheWork:
        return came.arg("after"_L1) + u'.';
    case SaveStop::LateStop::KillNotReached:
        return came.arg("before"_L1) +
               ", but did not reach the server before that statement had run."_L1;
    case SaveStop::LateStop::KillReachedLate:
        return came.arg("before"_L1) + ", and reached the server too late to end it."_L1;
    }
    return {};
}

} // namespace

TableDesigner::TableDesigner(const QString &database, const QString &table, DatabaseBridge *bridge,
                             QWidget *parent)
    : QWidget(parent)
    , databaseName(database)
    , tableName(table)
    , bridge(bridge)
    , loads(new DesignerLoads(this))
{
    setupUI();
    ThemeManager::bindThemeReload(this, [this] { reloadTheme(); });
    // The first load waits for the event loop, so that the caller has placed the designer in
    // its tab before anything arrives.
    QTimer::singleShot(0, this, &TableDesigner::startLoads);
}

TableDesigner::~TableDesigner()
{
    // The pages go after this object; nothing they report on the way may reach it.
    for (DesignerPage *page : std::as_const(m_pages))
        disconnect(page, nullptr, this, nullptr);
}

void TableDesigner::setupUI()
{
    setStyleSheet(designerSheet());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar = new DesignerToolBar(this);
    connect(toolbar->saveButton(), &QAbstractButton::clicked, this, &TableDesigner::saveChanges);
    connect(toolbar->stopButton(), &QAbstractButton::clicked, this, &TableDesigner::stopSave);
    // Clicking Save takes the focus, so that a cell being edited commits its text first.
    toolbar->saveButton()->setFocusPolicy(Qt::ClickFocus);
    const auto callSlot = [this](void (TableDesigner::*member)()) {
        return [this, member] {
            (this->*member)();
        };
    };
    const int fieldsTools = toolbar->addRow({
        {u"Add"_s, u"add.svg"_s, u"Add new column"_s, callSlot(&TableDesigner::addColumn)},
        {u"Insert"_s, u"insert.svg"_s, u"Insert column at current position"_s,
         callSlot(&TableDesigner::insertColumn)},
        {u"Delete"_s, u"delete.svg"_s, u"Delete selected column"_s,
         callSlot(&TableDesigner::removeColumn)},
        {},
        {u"PK"_s, u"key.svg"_s, u"Toggle primary key"_s,
         callSlot(&TableDesigner::togglePrimaryKey)},
        {},
        {u"Up"_s, u"up.svg"_s, u"Move column up"_s, callSlot(&TableDesigner::moveColumnUp)},
        {u"Down"_s, u"down.svg"_s, u"Move column down"_s, callSlot(&TableDesigner::moveColumnDown)},
    });
    const int indexTools = toolbar->addRow({
        {u"Add Index"_s, u"add.svg"_s, QString(),
         [this] {
             m_indexes->addIndex();
         }},
        {u"Delete Index"_s, u"delete.svg"_s, QString(),
         [this] {
             m_indexes->removeIndex();
         }},
    });
    const int foreignKeyTools = toolbar->addRow({
        {u"Add Foreign Key"_s, u"add.svg"_s, QString(),
         [this] {
             m_foreignKeys->addForeignKey();
         }},
        {u"Delete Foreign Key"_s, u"delete.svg"_s, QString(),
         [this] {
             m_foreignKeys->removeForeignKey();
         }},
    });
    const int noTools = toolbar->addRow({});
    const int triggerTools = toolbar->addRow({
        {u"Add Trigger"_s, u"add.svg"_s, QString(), callSlot(&TableDesigner::addTrigger)},
        {u"Delete Trigger"_s, u"delete.svg"_s, QString(), callSlot(&TableDesigner::removeTrigger)},
    });
    const int checkTools = toolbar->addRow({
        {u"Add Check"_s, u"add.svg"_s, QString(), callSlot(&TableDesigner::addCheck)},
        {u"Delete Check"_s, u"delete.svg"_s, QString(), callSlot(&TableDesigner::removeCheck)},
    });
    layout->addWidget(toolbar);
    // What a save waits for when its Stop cannot be used, beside that Stop.
    m_putBackNotice = new PutBackNotice(this);
    connect(m_putBackNotice, &PutBackNotice::changed, this, [this](const QString &notice) {
        if (!notice.isEmpty())
            setSaveStoppable(false);
        emit saveNoticeChanged();
    });
    layout->addWidget(m_putBackNotice);

    m_loadFailure = new LoadFailureNotice(this);
    m_loadFailure->hide();
    connect(m_loadFailure, &LoadFailureNotice::reloadRequested, this, &TableDesigner::startLoads);
    connect(loads, &DesignerLoads::settled, this, &TableDesigner::endSaveOnceReloaded);
    layout->addWidget(m_loadFailure, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"designerTabs"_s);
    layout->addWidget(m_tabs, 1);

    m_fields = new FieldsPage(m_tabs);
    connect(m_fields, &FieldsPage::columnsRemoved, this,
            &TableDesigner::removeConstraintsReferencingColumns);
    addPage(m_fields, u"Fields"_s, fieldsTools);
    m_indexes = new IndexesPage(databaseName, tableName, bridge, loads, m_tabs);
    m_indexes->setColumnNames([this] {
        QList<QString> names;
        for (int row = 0; row < m_fields->grid()->rowCount(); ++row) {
            const QString name = FieldsGrid::cellText(m_fields->grid(), row, FieldsGrid::Name);
            if (!name.isEmpty())
                names.append(name);
        }
        return names;
    });
    addPage(m_indexes, u"Indexes"_s, indexTools);
    m_foreignKeys = new ForeignKeysPage(databaseName, tableName, bridge, loads, m_tabs);
    addPage(m_foreignKeys, u"Foreign Keys"_s, foreignKeyTools);
    m_options = new OptionsPage(databaseName, tableName, bridge, loads, m_tabs);
    addPage(m_options, u"Options"_s, noTools);
    m_checks = new ChecksPage(databaseName, tableName, bridge, loads, m_tabs);
    addPage(m_checks, u"Checks"_s, checkTools);
    m_triggers = new TriggersPage(databaseName, tableName, bridge, loads, m_tabs);
    addPage(m_triggers, u"Triggers"_s, triggerTools);
    m_comment = new CommentPage(databaseName, tableName, bridge, loads, m_tabs);
    addPage(m_comment, u"Comment"_s, noTools);
    m_preview = new SqlPreviewPage(databaseName, tableName, bridge, loads, m_tabs);
    addPage(m_preview, u"SQL Preview"_s, noTools);
    connect(m_comment, &CommentPage::commentWritten, m_preview, &SqlPreviewPage::loadSqlPreview);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TableDesigner::onTabChanged);
    onTabChanged(m_tabs->currentIndex());
}

void TableDesigner::addPage(DesignerPage *page, const QString &title, int toolRow)
{
    m_tabs->addTab(page, title);
    m_pages.append(page);
    m_toolRowOfTab.append(toolRow);
    connect(page, &DesignerPage::edited, this, [this] { setDirty(true); });
    connect(page, &DesignerPage::pendingEditsChanged, this, &TableDesigner::refreshDirtyMark);
}

void TableDesigner::onTabChanged(int index)
{
    if (index >= 0 && index < m_toolRowOfTab.size())
        toolbar->showRow(m_toolRowOfTab.at(index));
    if (index >= 0 && m_tabs->widget(index) == m_preview)
        m_preview->loadSqlPreview();
}

void TableDesigner::startLoads()
{
    loadSchema();
    m_indexes->loadIndexes();
    m_foreignKeys->loadForeignKeys();
    m_options->loadTableOptions();
    m_checks->loadChecks();
    m_triggers->loadTriggers();
    loadTableComment();
    m_preview->loadSqlPreview();
}

void TableDesigner::loadSchema()
{
    loads->beginGeneration();
    if (!bridge)
        return;
    const QString database = databaseName;
    const QString table = tableName;
    loads->watch<ColumnsLoad>(bridge->runExclusive([database, table](BridgeSession &session) {
        return readInProgramMode(session, [&](BridgeSession &held) {
            return loadColumnDefinitions(held, database, table);
        });
    }),
                              this, [this](const ColumnsLoad &load) { applyColumns(load); });
}

void TableDesigner::loadTableComment()
{
    m_comment->loadTableComment();
}

void TableDesigner::applyColumns(const ColumnsLoad &load)
{
    showColumns(load);
    if (load.ok())
        setDirty(false);
}

void TableDesigner::showColumns(const ColumnsLoad &load)
{
    loading = true;
    m_fields->applyColumns(load);
    loading = false;
    m_columnsUnread = !load.ok();
    if (m_columnsUnread)
        m_loadFailure->showFailure(tableName, load.error);
    m_loadFailure->setVisible(m_columnsUnread);
    toolbar->setVisible(!m_columnsUnread);
    m_tabs->setVisible(!m_columnsUnread);
}

void TableDesigner::removeConstraintsReferencingColumns(const QSet<QString> &columns)
{
    for (DesignerPage *page : std::as_const(m_pages))
        page->removeRowsReferencingColumns(columns);
}

bool TableDesigner::isDirty() const
{
    return dirty || std::any_of(m_pages.cbegin(), m_pages.cend(),
                                [](const DesignerPage *page) { return page->hasPendingEdits(); });
}

void TableDesigner::setDirty(bool value)
{
    if (loading || dirty == value)
        return;
    dirty = value;
    refreshDirtyMark();
}

QTabWidget *TableDesigner::hostTabWidget() const
{
    // A tab page's parent is the tab widget's internal stack.
    QWidget *parent = parentWidget();
    if (auto *tabs = qobject_cast<QTabWidget *>(parent))
        return tabs;
    return parent ? qobject_cast<QTabWidget *>(parent->parentWidget()) : nullptr;
}

void TableDesigner::refreshDirtyMark()
{
    QTabWidget *tabs = hostTabWidget();
    const int index = tabs ? tabs->indexOf(this) : -1;
    if (index < 0)
        return;
    const QString title = tabs->tabText(index);
    if (isDirty()) {
        if (!title.startsWith(u'*'))
            tabs->setTabText(index, "* "_L1 + title);
    } else if (title.startsWith("* "_L1)) {
        tabs->setTabText(index, title.mid(2));
    } else if (title.startsWith(u'*')) {
        tabs->setTabText(index, title.mid(1));
    }
}

SavePlan TableDesigner::collectSavePlan(const QList<ColumnDefinition> &rows) const
{
    const ColumnClauses columns = columnClauses(m_fields->loadedColumns(), rows);
    QList<DesignClauses> pages;
    for (const DesignerPage *page : std::initializer_list<const DesignerPage *>{
             m_indexes, m_foreignKeys, m_checks, m_options, m_comment}) {
        pages.append(page->saveClauses(columns.droppedColumns, columns.nameChanges));
    }
    return composeSavePlan(databaseName, tableName, m_fields->loadedColumns(), columns, pages,
                           m_triggers->pendingChanges(), m_triggers->loadedTriggers());
}

void TableDesigner::saveChanges()
{
    if (m_saving)
        return;
    if (m_columnsUnread) {
        // An empty grid is no design of the table: there is nothing to compare edits with.
        UserPrompts::instance().critical(this, u"Save Failed"_s, m_loadFailure->message());
        return;
    }
    const QList<ColumnDefinition> rows = m_fields->columns();
    if (const ColumnRowsCheck checked = checkColumnRows(rows); !checked.ok()) {
        // Nothing is sent: the design stays as the user left it, to be put right.
        UserPrompts::instance().critical(this, u"Save Failed"_s, checked.error);
        return;
    }
    const SavePlan plan = collectSavePlan(rows);
    if (plan.isEmpty()) {
        // Edits undone are no edits: the design is what the server has.
        setDirty(false);
        UserPrompts::instance().information(this, u"No Changes"_s, u"No changes detected."_s);
        return;
    }
    if (!bridge) {
        UserPrompts::instance().critical(this, u"Save Failed"_s, u"Not connected"_s);
        return;
    }
    // The statements run as one unit off the GUI thread; until they are done the design cannot
    // be edited, while the rest of the window goes on working, and the save can be stopped. A
    // designer closed meanwhile is not told: the watcher goes with it.
    m_saving = true;
    m_saveStop = SaveStop::create();
    blockWhileSaving(true);
    setSaveStoppable(true);
    m_putBackNotice->follow(m_saveStop);
    const quint64 save = m_saveRequests.start();
    whenFinished(
        this,
        runStoppableSave(
            bridge.data(), m_saveStop,
            [plan](BridgeSession &session, SaveStop &stop) {
                return runSavePlan(session, plan, &stop);
            },
            [] { return stoppedBeforeItBegan(); }),
        [this, save] { return m_saveRequests.isLatest(save); },
        [this, plan](const SaveOutcome &outcome) { showSaveOutcome(plan, outcome); });
}

void TableDesigner::stopSave()
{
    if (!m_saving || !m_saveStop || m_saveShown)
        return;
    // A save whose turn has not come sends nothing, and ends now; one that runs ends once the
    // server has stopped its statement.
    setSaveStoppable(false);
    if (m_saveStop->stop() == SaveStop::Stage::Waiting) {
        m_saveRequests.dropAll();
        showSaveOutcome({}, stoppedBeforeItBegan());
    }
}

void TableDesigner::showSaveOutcome(const SavePlan &plan, const SaveOutcome &outcome)
{
    // The outcome's box is modal: the design takes no input while it is shown. Its statements
    // are over: nothing is left to stop.
    toolbar->stopButton()->hide();
    setSaveStoppable(false);
    m_putBackNotice->forget();
    m_saveBlock.reset();
    applySaveOutcome(plan, outcome);
    m_saveShown = outcome.ok();
    if (!loads->idle())
        blockWhileSaving(false);
    endSaveOnceReloaded();
}

// The design takes no edit while it is saved, nor while its pages read back what the save left;
// the save's Stop takes clicks until its outcome is in. It shows once the wait has lasted, with
// the design drawn disabled: a save that is done at once draws nothing twice.
void TableDesigner::blockWhileSaving(bool stoppable)
{
    QToolButton *stop = toolbar->stopButton();
    stop->hide();
    m_saveBlock = std::make_unique<InputBlock>(
        this, stoppable ? QList<QWidget *>{stop, m_putBackNotice} : QList<QWidget *>{});
    if (stoppable)
        connect(m_saveBlock.get(), &InputBlock::greyed, stop, &QWidget::show);
}

// The Stop beside Save takes clicks while the save can be stopped; the tab area follows.
void TableDesigner::setSaveStoppable(bool stoppable)
{
    toolbar->stopButton()->setEnabled(stoppable);
    if (std::exchange(m_saveStoppable, stoppable) != stoppable)
        emit saveNoticeChanged();
}

QString TableDesigner::saveNotice() const
{
    return m_putBackNotice->text();
}

// A save is over once every page shows the table as the save left it. Until then a page still
// holds the rows the user saved beside the definitions read before the save: a Save, or an edit
// the page's reading would then overwrite, has to wait.
void TableDesigner::endSaveOnceReloaded()
{
    if (!m_saveShown || !loads->idle())
        return;
    const bool saved = *m_saveShown;
    m_saveShown.reset();
    m_saveBlock.reset();
    m_saveStopped = !saved && std::exchange(m_saveStop, nullptr)->isStopped();
    m_saving = false;
    emit saveFinished(saved);
}

void TableDesigner::applySaveOutcome(const SavePlan &plan, const SaveOutcome &outcome)
{
    if (outcome.tableChanged && plan.commentsOnly && loads->idle()) {
        // Only the columns' comments changed: the save read the columns again, and of the
        // other pages only the preview shows them.
        showColumns(outcome.columns);
        m_preview->loadSqlPreview();
    } else if (outcome.changedAnything()) {
        // Reads started before the save describe the table as it was.
        loads->beginGeneration();
        if (outcome.tableChanged) {
            showColumns(outcome.columns);
            m_indexes->loadIndexes();
            m_foreignKeys->loadForeignKeys();
            m_options->loadTableOptions();
            m_checks->loadChecks();
            loadTableComment();
            m_preview->loadSqlPreview();
        }
        // After a failure the rows keep what is not saved yet.
        if (outcome.ok())
            m_triggers->loadTriggers();
        else
            m_triggers->applySavedChanges(plan.triggers, outcome.triggersDone, outcome.triggerLost);
    }
    if (outcome.tableChanged)
        m_comment->commentSaved(); // it went with the ALTER statement
    if (outcome.ok())
        setDirty(false);
    if (outcome.ok() || outcome.tableChanged)
        emit schemaUpdated(tableName);
    QString notes;
    for (const QString &note : outcome.notes)
        notes += "\n\n"_L1 + note;
    // What the server warned of or noted while the ALTER ran (values it cut or rounded, an index
    // that repeats another) is told with the outcome, whatever came after it; a box wraps its
    // text, so every warning read is named.
    const QString serverWarnings =
        outcome.tableChanged && outcome.warningCount > 0
            ? savedWithWarningsText(u"Changes saved"_s, outcome.warnings, outcome.warningCount, {},
                                    WarningsNamed::AllRead)
            : QString();
    if (outcome.stopped) {
        showStopped(outcome, serverWarnings + notes);
        return;
    }
    if (!outcome.ok()) {
        const QString warnings = serverWarnings.isEmpty() ? QString() : "\n\n"_L1 + serverWarnings;
        UserPrompts::instance().critical(this, u"Save Failed"_s, outcome.error + warnings + notes);
        return;
    }
    if (m_saveStop)
        notes += lateStopNote(m_saveStop->lateStop());
    if (!serverWarnings.isEmpty()) {
        UserPrompts::instance().warning(this, u"Warning"_s, serverWarnings + notes);
        return;
    }
    UserPrompts::instance().information(this, u"Success"_s, "Saved successfully."_L1 + notes);
}

// The stop ended the save: what it left on the server, and that the design keeps the edits.
void TableDesigner::showStopped(const SaveOutcome &outcome, const QString &notes)
{
    if (!outcome.changedAnything() && outcome.error == SaveStop::stoppedError()) {
        const QString when =
            outcome.putBack.isEmpty()
                ? u"The save was stopped before it changed anything"_s
                : "The save was stopped after it had dropped %1, which it put back"_L1.arg(
                      outcome.putBack);
        UserPrompts::instance().information(
            this, u"Save Stopped"_s,
            when + ": the table is as it was, and the design keeps your changes."_L1 + notes);
        return;
    }
    UserPrompts::instance().warning(this, u"Save Stopped"_s,
                                    "The save was stopped before it was done:\n\n"_L1 +
                                        outcome.error + notes);
}

void TableDesigner::reloadTheme()
{
    setStyleSheet(designerSheet());
    for (DesignerPage *page : std::as_const(m_pages))
        page->reloadTheme();
    toolbar->reloadTheme();
}

void TableDesigner::addColumn()
{
    m_fields->addColumn();
}

void TableDesigner::insertColumn()
{
    m_fields->insertColumn();
}

void TableDesigner::removeColumn()
{
    m_fields->removeColumn();
}

void TableDesigner::togglePrimaryKey()
{
    m_fields->togglePrimaryKey();
}

void TableDesigner::moveColumnUp()
{
    m_fields->moveColumnUp();
}

void TableDesigner::moveColumnDown()
{
    m_fields->moveColumnDown();
}

void TableDesigner::showContextMenu(const QPoint &pos)
{
    m_fields->showContextMenu(pos);
}

void TableDesigner::duplicateColumn()
{
    m_fields->duplicateColumn();
}

void TableDesigner::onCurrentRowChanged(int row)
{
    m_fields->onCurrentRowChanged(row);
}

void TableDesigner::updateSelectedColumnProperty()
{
    m_fields->updateSelectedColumnProperty();
}

void TableDesigner::updateTableComment()
{
    m_comment->updateTableComment();
}

void TableDesigner::addCheck()
{
    m_checks->addCheck();
}

void TableDesigner::removeCheck()
{
    m_checks->removeCheck();
}

void TableDesigner::addTrigger()
{
    m_triggers->addTrigger();
}

void TableDesigner::removeTrigger()
{
    m_triggers->removeTrigger();
}

void TableDesigner::onTriggerRowChanged(int row)
{
    m_triggers->onTriggerRowChanged(row);
}
