#include "DataTableViewer.h"

#include "DataTableViewerStyle.h"
#include "EditableSqlModel.h"
#include "GridContextMenu.h"
#include "GridEditController.h"
#include "HighlightDelegate.h"
#include "TableChangeWriter.h"
#include "TableColumnHeader.h"
#include "TableDataLoad.h"
#include "TableLoadOverlay.h"
#include "TableLoadRunner.h"
#include "TablePageLoad.h"
#include "TablePagingBar.h"

#include "AppTheme.h"
#include "ThemeManager.h"
#include "UserPrompts.h"

#include "DatabaseBridge.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr char kIconFileProperty[] = "toolbarIconFile";
constexpr char kColoredIconProperty[] = "coloredToolbarIcon";

} // namespace

DataTableViewer::DataTableViewer(const QString &db, const QString &table, DatabaseBridge *bridge,
                                 QWidget *parent)
    : QWidget(parent)
    , dbName(db)
    , tableName(table)
    , bridge(bridge)
{
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &DataTableViewer::reloadTheme);

    loadRunner = new TableLoadRunner(bridge, this);
    connect(loadRunner, &TableLoadRunner::initialLoadFinished, this,
            &DataTableViewer::handleInitialLoadFinished);
    connect(loadRunner, &TableLoadRunner::pageLoadFinished, this,
            &DataTableViewer::handlePageLoadFinished);
    connect(loadRunner, &TableLoadRunner::rowCountFinished, this,
            &DataTableViewer::handleRowCountFinished);

    setupToolbar(mainLayout);
    setupGrid(mainLayout);
    setupBottomBar(mainLayout);
    setupShortcuts();
    // Styled once, before anything is polished: the theme switch restyles it from then on.
    reloadTheme();
}

DataTableViewer::~DataTableViewer()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool DataTableViewer::hasUnsavedChanges() const
{
    return model && (model->hasUnsavedValues() || gridEditor->hasUnsavedEditorText());
}

bool DataTableViewer::isSaving() const
{
    return changeWriter && changeWriter->isSaving();
}

void DataTableViewer::stopSave()
{
    if (changeWriter && changeWriter->isSaving())
        changeWriter->stopWrite();
}

bool DataTableViewer::saveWasStopped() const
{
    return changeWriter && changeWriter->saveWasStopped();
}

// ---------------------------------------------------------------------------------------------
// Building the widgets

QToolButton *DataTableViewer::makeToolbarButton(const QString &text, const QString &iconFile)
{
    auto *button = new QToolButton(toolbar);
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    button->setProperty(kIconFileProperty, iconFile);
    button->setProperty(kColoredIconProperty, true);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    return button;
}

void DataTableViewer::setupToolbar(QVBoxLayout *mainLayout)
{
    toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("dataTableToolbar"));
    toolbar->setFixedHeight(32);
    auto *layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(2);

    QToolButton *exportButton =
        makeToolbarButton(QStringLiteral("Export Wizard"), QStringLiteral("export.svg"));
    QToolButton *importButton =
        makeToolbarButton(QStringLiteral("Import Wizard"), QStringLiteral("import.svg"));
    QToolButton *dumpButton =
        makeToolbarButton(QStringLiteral("Dump SQL File"), QStringLiteral("dump.svg"));
    QToolButton *refreshButton =
        makeToolbarButton(QStringLiteral("Refresh"), QStringLiteral("refresh.svg"));
    for (QToolButton *button : {exportButton, importButton, dumpButton, refreshButton})
        layout->addWidget(button);
    layout->addStretch();

    searchEdit = new QLineEdit(toolbar);
    searchEdit->setObjectName(QStringLiteral("dataTableSearch"));
    searchEdit->setPlaceholderText(QStringLiteral("Search / Filter..."));
    searchEdit->setMinimumWidth(50);
    searchEdit->setMaximumWidth(200);
    searchEdit->setFixedHeight(24);
    QAction *searchIcon = searchEdit->addAction(
        AppTheme::themedIcon(QStringLiteral(":/icons/search.svg"), 16), QLineEdit::LeadingPosition);
    searchIcon->setObjectName(QStringLiteral("dataTableSearchIcon"));
    layout->addWidget(searchEdit);
    mainLayout->addWidget(toolbar);

    // The export reads the table from the server, in a window of its own: the cell being edited
    // is left first, its text written into the grid as an unsaved edit.
    connect(exportButton, &QToolButton::clicked, this, [this] {
        gridEditor->commitOpenEditor();
        emit exportRequested(dbName, tableName);
    });
    connect(importButton, &QToolButton::clicked, this, &DataTableViewer::importWizardRequested);
    connect(dumpButton, &QToolButton::clicked, this, &DataTableViewer::handleDumpSqlFile);
    connect(refreshButton, &QToolButton::clicked, this, &DataTableViewer::updateDataQuery);
}

void DataTableViewer::setupGrid(QVBoxLayout *mainLayout)
{
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("dataTableGrid"));
    model = new EditableSqlModel(this);
    loadingOverlay = new TableLoadOverlay(tableView, this);
    tableView->setModel(model);

    auto *header = new TableColumnHeader(Qt::Horizontal, tableView);
    header->setMinimumSectionSize(48);
    header->setDefaultSectionSize(120);
    header->setStretchLastSection(false);
    tableView->setHorizontalHeader(header);
    connect(header, &TableColumnHeader::menuButtonClicked, this,
            &DataTableViewer::showColumnHeaderMenu);
    connect(searchEdit, &QLineEdit::textChanged, this, &DataTableViewer::applySearchFilter);

    QHeaderView *rows = tableView->verticalHeader();
    rows->setObjectName(QStringLiteral("dataTableRowHeader"));
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(22);
    rows->setDefaultSectionSize(22);
    tableView->setWordWrap(false);
    tableView->setAlternatingRowColors(false);

    delegate = new HighlightDelegate(this);
    tableView->setItemDelegate(delegate);
    connect(delegate, &HighlightDelegate::editRefused, this,
            [this](const QString &reason) { emit statusMessage(reason, 5000); });
    tableView->setSelectionBehavior(QAbstractItemView::SelectItems);
    tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    gridEditor = new GridEditController(tableView, model, delegate, this);
    changeWriter = new TableChangeWriter(dbName, tableName, bridge, model, this);
    connect(loadingOverlay, &TableLoadOverlay::stopRequested, changeWriter,
            &TableChangeWriter::stopWrite);
    connect(gridEditor, &GridEditController::deleteRowsRequested, this,
            &DataTableViewer::deleteRows);
    connect(changeWriter, &TableChangeWriter::runningChanged, this,
            [this](bool running, const QString &text) {
                gridEditor->setWriteRunning(running);
                if (running)
                    loadingOverlay->showLoading(text, changeWriter->stopToolTip());
                else
                    loadingOverlay->hideOverlay();
            });
    // A message to be read (a save's warnings, a typing the grid refused) would give way at once
    // to the statement of the page load that follows a save with new rows or a reload's Save: it
    // is shown again once that has been shown.
    connect(changeWriter, &TableChangeWriter::statusMessage, this,
            [this](const QString &message, int timeout) {
                const QString refused = std::exchange(refusedBySave, QString());
                const QString shown = refused.isEmpty() ? message : message + u' ' + refused;
                const int shownFor = refused.isEmpty() ? timeout : 0;
                heldWriterMessage = shownFor == 0 ? shown : QString();
                emit statusMessage(shown, shownFor);
            });
    connect(changeWriter, &TableChangeWriter::saveFinished, this, [this](bool saved) {
        // A failed save said why in a box of its own; what was refused before it is said again.
        if (const QString refused = std::exchange(refusedBySave, QString()); !refused.isEmpty())
            emit statusMessage(refused, 0);
        if (!loadRunner->isLoading())
            heldWriterMessage.clear();
        emit saveFinished(saved);
    });
    connect(changeWriter, &TableChangeWriter::tableMetadataChanged, this,
            [this] { emit tableMetadataChanged(dbName, tableName); });
    connect(changeWriter, &TableChangeWriter::reloadRequested, this,
            [this] { startPageLoad(requested, true); });

    tableView->viewport()->installEventFilter(this);
    tableView->installEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableView, &QTableView::customContextMenuRequested, this, [this](const QPoint &pos) {
        showTableContextMenu(tableView->viewport()->mapToGlobal(pos), tableView->indexAt(pos));
    });
    rows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rows, &QHeaderView::customContextMenuRequested, this,
            &DataTableViewer::showRowHeaderMenu);
    mainLayout->addWidget(tableView);
}

void DataTableViewer::setupBottomBar(QVBoxLayout *mainLayout)
{
    pagingBar = new TablePagingBar(paging.pageSize, this);
    mainLayout->addWidget(pagingBar);
    connect(pagingBar, &TablePagingBar::addRowClicked, this, &DataTableViewer::handleAddRow);
    connect(pagingBar, &TablePagingBar::deleteClicked, this, &DataTableViewer::handleDeleteAction);
    connect(pagingBar, &TablePagingBar::applyClicked, this, [this] { submitChanges(); });
    connect(pagingBar, &TablePagingBar::discardClicked, this,
            &DataTableViewer::handleDiscardChanges);
    connect(pagingBar, &TablePagingBar::refreshClicked, this, &DataTableViewer::updateDataQuery);
    connect(pagingBar, &TablePagingBar::pageSizeChosen, this,
            &DataTableViewer::handlePageSizeChanged);
    connect(pagingBar, &TablePagingBar::firstPageClicked, this, [this] {
        if (requested.hasPreviousPage())
            goToPage(1);
    });
    connect(pagingBar, &TablePagingBar::previousPageClicked, this, [this] {
        if (requested.hasPreviousPage())
            goToPage(requested.currentPage - 1);
    });
    connect(pagingBar, &TablePagingBar::nextPageClicked, this, [this] {
        if (requested.hasNextPage())
            goToPage(requested.currentPage + 1);
    });
    connect(pagingBar, &TablePagingBar::lastPageClicked, this, [this] {
        if (requested.hasNextPage())
            goToPage(requested.pageCount());
    });
}

void DataTableViewer::setupShortcuts()
{
    auto *find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        searchEdit->setFocus();
        searchEdit->selectAll();
    });
    auto *toGrid = new QShortcut(QKeySequence(QStringLiteral("Esc")), this);
    toGrid->setContext(Qt::WindowShortcut);
    connect(toGrid, &QShortcut::activated, this, [this] { tableView->setFocus(); });
    auto *save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] { submitChanges(); });
    auto *refresh = new QShortcut(QKeySequence(QStringLiteral("Ctrl+R")), this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, &DataTableViewer::updateDataQuery);
    connect(searchEdit, &QLineEdit::textChanged, this, &DataTableViewer::applySearchHighlight);
}

// ---------------------------------------------------------------------------------------------
// Events and theme

void DataTableViewer::resizeEvent(QResizeEvent *event)
{
    if (loadingOverlay && loadingOverlay->isVisible())
        loadingOverlay->reposition();
    QWidget::resizeEvent(event);
}

void DataTableViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (loadingOverlay && loadingOverlay->isVisible())
        loadingOverlay->reposition();
    if (initialLoadStarted)
        return;
    initialLoadStarted = true;
    startInitialLoad();
}

void DataTableViewer::reloadTheme()
{
    setStyleSheet(DataTableViewerStyle::sheet());
    for (QToolButton *button : toolbar->findChildren<QToolButton *>()) {
        const QString file = button->property(kIconFileProperty).toString();
        if (file.isEmpty())
            continue;
        const QString path = QStringLiteral(":/icons/") + file;
        const bool colored = button->property(kColoredIconProperty).toBool();
        button->setIcon(colored ? AppTheme::coloredIcon(path, 16) : AppTheme::themedIcon(path, 16));
    }
    if (auto *icon = searchEdit->findChild<QAction *>(QStringLiteral("dataTableSearchIcon")))
        icon->setIcon(AppTheme::themedIcon(QStringLiteral(":/icons/search.svg"), 16));
    if (auto *header = qobject_cast<TableColumnHeader *>(tableView->horizontalHeader()))
        header->viewport()->update();
    pagingBar->applyTheme();
}

// ---------------------------------------------------------------------------------------------
// Buttons

void DataTableViewer::handleAddRow()
{
    if (model->isReadOnly())
        return; // a page is being read and would drop the row
    model->addEmptyRow();
    tableView->scrollToBottom();
    if (model->rowCount() > 0)
        tableView->setCurrentIndex(model->index(model->rowCount() - 1, 0));
    tableView->setFocus();
}

// An open editor's text and a typing into several cells are unsaved changes too. The question
// leaves the editor open on its text; No keeps everything as it is. What a save under way sends
// is the server's to answer: while it runs nothing is asked or dropped, as nothing is read again.
void DataTableViewer::handleDiscardChanges()
{
    if (changeWriter->isSaving()) {
        reportChangesBeingWritten();
        return;
    }
    if (!model->hasChanges() && !gridEditor->hasUnsavedEditorText())
        return;
    if (UserPrompts::instance().question(this, QStringLiteral("Discard Changes"),
                                         QStringLiteral("Discard all unsaved changes?"),
                                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    discardAllChanges();
}

// Both questions come before the statement: the truncation's own, then the one about the edits
// that the page read again afterwards would throw away.
void DataTableViewer::truncateTable()
{
    if (!changeWriter->confirmTruncate())
        return;
    const auto truncate = [this] {
        changeWriter->truncateTable();
    };
    if (confirmDiscardChanges(truncate))
        truncate();
}

// Every cell shows its loaded value again: an open editor closes unwritten (before the edits go,
// which would otherwise put its cell's loaded value into it, and a typing from there into its
// other cells), and undo keeps nothing that would bring a discarded edit back.
void DataTableViewer::discardAllChanges()
{
    gridEditor->discardOpenEditor();
    model->clearChanges();
    gridEditor->clearHistory();
    tableView->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Editing, saving, deleting and dumping

bool DataTableViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (gridEditor && gridEditor->filterEvent(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void DataTableViewer::submitChanges()
{
    // A page being loaded replaces the grid's rows when it arrives.
    if (loadRunner->isLoading())
        return;
    saveEndingEditor({});
}

// The open editor is written into its cell before the save. What the grid refused of its text was
// said at once, and would give way at once to what the save says, or to the page read after it:
// it is said with that.
void DataTableViewer::saveEndingEditor(const std::function<void()> &afterSave)
{
    const QString refused = gridEditor->commitOpenEditor();
    changeWriter->submitChanges(afterSave);
    if (refused.isEmpty())
        return;
    if (changeWriter->isSaving())
        refusedBySave = refused;
    else if (loadRunner->isLoading()) // nothing else to save: `afterSave` read the page
        heldWriterMessage = refused;
}

void DataTableViewer::reportChangesBeingWritten()
{
    emit statusMessage(TableChangeWriter::busyText(), 3000);
}

void DataTableViewer::deleteRows(const QSet<int> &rows)
{
    changeWriter->deleteRows(rows);
}

void DataTableViewer::handleDeleteAction()
{
    if (!bridge)
        return;
    // The text of an open editor is kept: the page read again after a deletion would drop it.
    gridEditor->commitOpenEditor();
    gridEditor->handleDeleteAction();
}

void DataTableViewer::showTableContextMenu(const QPoint &globalPos, const QModelIndex &index)
{
    const QPointer<DataTableViewer> alive(this);
    const GridMenuEntry chosen = execGridContextMenu(this, globalPos);
    if (!alive)
        return;
    switch (chosen) {
    case GridMenuEntry::None:
        break;
    case GridMenuEntry::Copy:
        gridEditor->copySelectionToClipboard();
        break;
    case GridMenuEntry::CopyFieldName:
        if (index.isValid())
            QApplication::clipboard()->setText(
                model->headerData(index.column(), Qt::Horizontal).toString());
        break;
    case GridMenuEntry::Paste:
        gridEditor->pasteClipboardToSelection();
        break;
    case GridMenuEntry::Refresh:
        updateDataQuery();
        break;
    case GridMenuEntry::DeleteRecord:
        handleDeleteAction();
        break;
    case GridMenuEntry::TruncateTable:
        truncateTable();
        break;
    case GridMenuEntry::ImportWizard:
        emit importWizardRequested();
        break;
    }
}

// The menu acts on the row as a left click on its number selects it; a selection of whole rows
// that holds the row stays as it is.
void DataTableViewer::showRowHeaderMenu(const QPoint &pos)
{
    QHeaderView *rows = tableView->verticalHeader();
    const int row = rows->logicalIndexAt(pos);
    if (row < 0 || row >= model->rowCount())
        return;
    const QModelIndex current = tableView->currentIndex();
    const int column = std::clamp(current.isValid() ? current.column() : 0, 0,
                                  std::max(0, model->columnCount() - 1));
    const QModelIndex cell = model->index(row, column);
    if (!isWholeRowSelectionHolding(row)) {
        // Selecting the row moves the current cell to its first column: keep the column.
        tableView->selectRow(row);
        tableView->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    }
    showTableContextMenu(rows->mapToGlobal(pos), cell);
}

bool DataTableViewer::isWholeRowSelectionHolding(int row) const
{
    const QItemSelectionModel *selection = tableView->selectionModel();
    if (!selection->isRowSelected(row))
        return false;
    const QModelIndexList selected = selection->selectedIndexes();
    return std::all_of(selected.cbegin(), selected.cend(), [selection](const QModelIndex &index) {
        return selection->isRowSelected(index.row());
    });
}

void DataTableViewer::handleDumpSqlFile()
{
    if (!bridge)
        return;
    emit dumpRequested(bridge->connectionInfo(), dbName, tableName);
}

// ---------------------------------------------------------------------------------------------
// Loads

// The first load is a page load that does not know the table's columns yet; the row count
// follows it.
void DataTableViewer::startInitialLoad()
{
    if (!bridge) {
        loadingOverlay->showError(QStringLiteral("Not connected"));
        return;
    }
    requested.currentPage = 1;
    requested.totalRows = 0;
    loadingOverlay->showLoading(QString());
    model->setReadOnly(true);
    loadRunner->startInitialLoad(pageRequest(requested, false));
}

void DataTableViewer::handleInitialLoadFinished(const TablePageResult &result)
{
    model->setReadOnly(false);
    reportEndedTransaction(result);
    if (!result.rows.error.isEmpty()) {
        requested = paging;
        pagingBar->showPageSize(paging.pageSize);
        loadingOverlay->showError(result.rows.error);
        return;
    }
    applyInitialLoadBundle(result);
    pagingBar->showPage(paging.currentPage);
    loadingOverlay->hideOverlay();
    reportDroppedSort(result);
}

void DataTableViewer::applyInitialLoadBundle(const TablePageResult &result)
{
    if (result.metadata)
        applyTableMetadata(*result.metadata);
    paging = result.paging;
    requested = paging;
    initialLoadApplied = true;
    applyDataQueryResult(result.rows);
}

void DataTableViewer::applyTableMetadata(const TableMetadata &metadata)
{
    columnMetas.clear();
    for (qsizetype i = 0; i < metadata.columnNames.size(); ++i)
        columnMetas.append({metadata.columnTypes.value(i)});
    model->setHeaders(metadata.columnNames, metadata.columnTypes, metadata.columnNullable);
    syncColumnHeaderMetadata();
    changeWriter->setKeys(tableKeysOnGrid(metadata, gridColumnNames()));
}

// Until the first load has been applied there are no columns or keys to page with, so any
// reload runs the first load again (with the page size and sort asked for).
void DataTableViewer::startPageLoad(const TablePaging &target, bool recount)
{
    if (!bridge) {
        loadingOverlay->showError(QStringLiteral("Not connected"));
        return;
    }
    requested = target;
    gridEditor->resetForNewPage();
    if (!initialLoadApplied) {
        startInitialLoad();
        return;
    }
    loadingOverlay->showLoading(QString());
    model->setReadOnly(true);
    loadRunner->startPageLoad(pageRequest(target, recount));
}

// Before the first load the grid knows no columns, and the request reads them with the page.
TablePageRequest DataTableViewer::pageRequest(const TablePaging &target, bool recount) const
{
    TablePageRequest request;
    request.database = dbName;
    request.table = tableName;
    request.paging = target;
    request.recount = recount;
    if (initialLoadApplied) {
        request.knownColumns = gridColumnNames();
        QList<QString> types;
        for (const ColumnMeta &meta : std::as_const(columnMetas))
            types.append(meta.sqlType);
        request.floatColumns = floatColumnsOf(request.knownColumns, types);
    }
    return request;
}

void DataTableViewer::handlePageLoadFinished(const TablePageResult &result)
{
    model->setReadOnly(false);
    emit queryExecuted(result.statement);
    if (!heldWriterMessage.isEmpty())
        emit statusMessage(std::exchange(heldWriterMessage, QString()), 0);
    reportEndedTransaction(result);
    if (!result.rows.error.isEmpty()) {
        // The page shown stays, and so do the paging controls.
        requested = paging;
        pagingBar->showPageSize(paging.pageSize);
        loadingOverlay->hideOverlay();
        UserPrompts::instance().critical(this, QStringLiteral("Query Error"),
                                         QStringLiteral("Failed to load data: ") +
                                             result.rows.error);
        return;
    }
    if (result.metadata)
        applyTableMetadata(*result.metadata);
    const qint64 counted = paging.totalRows;
    paging = result.paging;
    // The count the request carried may be older than one that arrived while the page was read.
    if (!result.recounted)
        paging.totalRows = counted;
    requested = paging;
    pagingBar->showPageSize(paging.pageSize);
    applyDataQueryResult(result.rows);
    pagingBar->showPage(paging.currentPage);
    loadingOverlay->hideOverlay();
    reportDroppedSort(result);
}

// The page came without the sort the grid asked for, whose column is gone: the header shows the
// columns as they are now, and the status bar says why the sort went.
void DataTableViewer::reportDroppedSort(const TablePageResult &result)
{
    if (!result.droppedSortColumn.isEmpty())
        emit statusMessage(QStringLiteral("Sort on '%1' removed: the column no longer exists.")
                               .arg(result.droppedSortColumn),
                           0);
}

// The load opened the connection again, and the session that ended held the user's transaction.
void DataTableViewer::reportEndedTransaction(const TablePageResult &result)
{
    if (!result.rows.endedTransaction.isEmpty())
        emit statusMessage(result.rows.endedTransaction.notice(), 0);
}

void DataTableViewer::handleRowCountFinished(const RowCountResult &count)
{
    if (!count.ok()) {
        // The page shown stays; without a count the paging controls cannot go past it.
        UserPrompts::instance().critical(this, QStringLiteral("Query Error"),
                                         QStringLiteral("Failed to load data: ") + count.error);
        return;
    }
    paging.totalRows = count.rows;
    requested.totalRows = count.rows;
    updatePaginationUI();
}

void DataTableViewer::applyDataQueryResult(const QueryResult &result)
{
    if (model->columnCount() == 0 && !result.columns.isEmpty()) {
        model->setHeaders(result.columns);
        syncColumnHeaderMetadata();
    }
    model->setRecords(result.rows);
    syncSortMarker();
    updatePaginationUI();
    resizeTableColumns();
    if (model->rowCount() == 0 && paging.currentPage == 1)
        model->addEmptyRow();
    applySearchFilter();
}

void DataTableViewer::updateDataQuery()
{
    const auto load = [this] {
        startPageLoad(requested, true);
    };
    if (confirmDiscardChanges(load))
        load();
}

// Asks before a reload throws away what the user typed; true when the reload may go on now.
// Save starts the save and leaves the reload to `afterSave`, which runs once the changes are
// saved; Discard drops them at once, so that later reloads do not ask again; Cancel keeps them.
// While changes are being written, the page stays as it is. A cell still being edited counts, and
// the answer decides what becomes of it: Save writes it into its cell first, Discard closes it
// unwritten, Cancel leaves it open on its text. Once a reload runs, the grid takes no edits until
// the page arrives (EditableSqlModel::setReadOnly), so nothing typed meanwhile is lost unasked.
bool DataTableViewer::confirmDiscardChanges(const std::function<void()> &afterSave)
{
    if (changeWriter->isRunning()) {
        reportChangesBeingWritten();
        return false;
    }
    if (!hasUnsavedChanges()) {
        gridEditor->commitOpenEditor(); // opened without typing: it writes nothing
        return true;
    }
    switch (UserPrompts::instance().question(
        this, QStringLiteral("Unsaved Changes"),
        QStringLiteral("This table has unsaved changes. Save them before the page is read "
                       "again?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
    case QMessageBox::Discard:
        discardAllChanges();
        return true;
    case QMessageBox::Save:
        saveEndingEditor(afterSave);
        return false;
    default:
        return false;
    }
}

QList<QString> DataTableViewer::gridColumnNames() const
{
    QList<QString> names;
    for (int column = 0; column < model->columnCount(); ++column)
        names.append(model->headerData(column, Qt::Horizontal).toString());
    return names;
}

// ---------------------------------------------------------------------------------------------
// Paging

// Until the first count is in, there is no next or last page to go to.
void DataTableViewer::updatePaginationUI()
{
    const bool counting = loadRunner->isCounting();
    pagingBar->setPageButtonsEnabled(paging.hasPreviousPage(), !counting && paging.hasNextPage());
    gridEditor->setOnLastPage(!counting && !paging.hasNextPage());
}

void DataTableViewer::goToPage(qint64 page)
{
    const auto load = [this, page] {
        TablePaging target = requested;
        target.currentPage = page;
        startPageLoad(target, false);
    };
    if (confirmDiscardChanges(load))
        load();
}

void DataTableViewer::handlePageSizeChanged(const QString &text)
{
    bool ok = false;
    const int size = text.toInt(&ok);
    if (!ok || size < 1 || size == requested.pageSize)
        return;
    const auto load = [this, size] {
        TablePaging target = requested;
        target.pageSize = size;
        target.currentPage = 1;
        startPageLoad(target, false);
    };
    if (confirmDiscardChanges(load))
        load();
    else
        pagingBar->showPageSize(requested.pageSize); // until a save that goes first has ended
}

// ---------------------------------------------------------------------------------------------
// Sorting, filter and columns

void DataTableViewer::showColumnHeaderMenu(int logicalIndex, const QPoint &pos)
{
    if (logicalIndex < 0 || logicalIndex >= model->columnCount())
        return;
    const QString column = model->headerData(logicalIndex, Qt::Horizontal).toString();

    QMenu menu(this);
    menu.setStyleSheet(DataTableViewerStyle::columnMenu());
    QAction *ascending = menu.addAction(AppTheme::themedIcon(QStringLiteral(":/icons/up.svg"), 16),
                                        QStringLiteral("Sort Ascending"));
    QAction *descending =
        menu.addAction(AppTheme::themedIcon(QStringLiteral(":/icons/down.svg"), 16),
                       QStringLiteral("Sort Descending"));
    QAction *removeSorts =
        menu.addAction(AppTheme::themedIcon(QStringLiteral(":/icons/clear_sort.svg"), 16),
                       QStringLiteral("Remove All Sorts"));
    menu.addSeparator();
    QAction *addFilter =
        menu.addAction(AppTheme::themedIcon(QStringLiteral(":/icons/search.svg"), 16),
                       QStringLiteral("Add Filter"));
    const QString sqlType = columnMetas.value(logicalIndex).sqlType;
    if (!sqlType.isEmpty()) {
        menu.addSeparator();
        menu.addAction(sqlType)->setEnabled(false);
    }

    QAction *chosen = UserPrompts::instance().execMenu(&menu, pos);
    if (chosen == ascending)
        sortBy(column, true, 0);
    else if (chosen == descending)
        sortBy(column, true, 1);
    else if (chosen == removeSorts)
        sortBy(requested.sortColumn, false, requested.sortOrder);
    else if (chosen == addFilter)
        searchEdit->setFocus();
}

// Sorting is done by the server over the whole table, so it starts again at page 1.
void DataTableViewer::sortBy(const QString &column, bool enabled, int order)
{
    const auto load = [this, column, enabled, order] {
        TablePaging target = requested;
        target.sortEnabled = enabled;
        target.sortColumn = column;
        target.sortOrder = order;
        target.currentPage = 1;
        startPageLoad(target, false);
    };
    if (confirmDiscardChanges(load))
        load();
}

// Hides the loaded rows none of whose shown cells contains the search text.
void DataTableViewer::applySearchFilter()
{
    const QString text = searchEdit->text();
    const int columns = model->columnCount();
    for (int row = 0; row < model->rowCount(); ++row) {
        bool match = text.isEmpty();
        for (int column = 0; !match && column < columns; ++column)
            match = model->index(row, column).data().toString().contains(text, Qt::CaseInsensitive);
        if (tableView->isRowHidden(row) == match)
            tableView->setRowHidden(row, !match);
    }
}

void DataTableViewer::applySearchHighlight(const QString &text)
{
    delegate->setSearchText(text);
    tableView->viewport()->update();
}

void DataTableViewer::syncColumnHeaderMetadata()
{
    auto *header = qobject_cast<TableColumnHeader *>(tableView->horizontalHeader());
    if (!header)
        return;
    header->columnMetadata.clear();
    for (int column = 0; column < model->columnCount(); ++column) {
        TableColumnHeader::ColumnMetadata meta;
        meta.name = model->headerData(column, Qt::Horizontal).toString();
        meta.sqlType = columnMetas.value(column).sqlType;
        meta.typeIcon = columnTypeIconForSqlType(meta.sqlType.section(u'(', 0, 0).trimmed());
        header->columnMetadata.insert(column, meta);
    }
    header->viewport()->update();
}

void DataTableViewer::syncSortMarker()
{
    auto *header = qobject_cast<TableColumnHeader *>(tableView->horizontalHeader());
    if (!header)
        return;
    const qsizetype sorted = paging.sortEnabled ? gridColumnNames().indexOf(paging.sortColumn) : -1;
    header->setSortMarker(static_cast<int>(sorted),
                          paging.sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void DataTableViewer::resizeTableColumns()
{
    tableView->setUpdatesEnabled(false);
    QFont bold = tableView->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const auto *header = qobject_cast<TableColumnHeader *>(tableView->horizontalHeader());
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString type = header && header->columnMetadata.contains(column)
                                 ? header->columnMetadata.value(column).sqlType
                                 : columnMetas.value(column).sqlType;
        const QString name = model->headerData(column, Qt::Horizontal).toString();
        // The header's own measure adds its type line, which the name alone does not cover.
        const int needed = std::max(metrics.horizontalAdvance(name) + 30,
                                    header ? header->neededSectionWidth(column) : 0);
        tableView->setColumnWidth(column, std::max(defaultColumnWidthForSqlType(type), needed));
    }
    tableView->setUpdatesEnabled(true);
}
