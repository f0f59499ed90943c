/*
 * Shows one database's tables: a toolbar and filter field, a six-column table list stacked with an
 * ER diagram, and a status strip whose buttons switch between the two. Actions on the selection go
 * through a TableActions built anew for each use on the shared host, with a refresh of this page
 * as its follow-up. A refresh reads the listing on the bridge's exclusive session, fills the list
 * in time-limited slices over later event-loop turns, turns sorting back on, and only then
 * announces the names to listeners and the diagram. A generation counter makes every step of a
 * refresh stop once a newer refresh or a closed connection has overtaken it. fitToolbar decides
 * again, on each resize, which buttons keep their texts.
 */
#include "DatabasePage.h"

#include "AppTheme.h"
#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "DatabasePageStyle.h"
#include "DatabaseTableList.h"
#include "TableActionHost.h"
#include "TableActions.h"
#include "TableDiagramView.h"
#include "TableListMenu.h"
#include "TableListWidget.h"
#include "ThemeManager.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QAction>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// While a refresh fills the list, rows are written for this long at most before the event loop
// gets a turn, checked every so many rows.
constexpr qint64 kStepNanoseconds = 8'000'000;
constexpr int kRowsBetweenChecks = 64;
// The filter field never gets narrower than this; the buttons give up their texts first.
constexpr int kSearchMinimumWidth = 120;

// The width at which a toolbar button shows its icon and, `withText`, its whole text beside it.
// The label draws the icon, a 4 px gap and the text, and elides the text only where that does not
// fit; QToolButton's own size hint adds a space's width of blank on either side of the text,
// which the layout may take back when the toolbar is short of room.
int toolbarButtonWidth(const QToolButton *button, bool withText)
{
    // Polishing first makes the style and font used for the measure the ones the button will draw
    // with.
    button->ensurePolished();
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // Measured as icon only first: contents is then just the icon size. With text, a 16 px icon
    // and a text 50 px wide give contents 16 + 4 + 50 = 70 px, which the style then pads out to
    // the button's width.
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    QSize contents = option.iconSize;
    if (withText) {
        option.toolButtonStyle = Qt::ToolButtonTextBesideIcon;
        option.text = button->text();
        contents.rwidth() += 4 + button->fontMetrics().horizontalAdvance(option.text);
    }
    return button->style()
        ->sizeFromContents(QStyle::CT_ToolButton, &option, contents, button)
        .width();
}

// Drops const so that the list's properties can carry these pointers as void *, which QVariant
// holds.
void *untyped(const void *pointer)
{
    return const_cast<void *>(pointer);
}

} // namespace

DatabasePage::DatabasePage(const QString &db, std::shared_ptr<TableActionHost> host,
                           QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_host(std::move(host))
    , m_tableIcon(u":/icons/table.svg"_s)
{
    setObjectName(u"DatabaseInfo_"_s + db);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The order matters: connectToolbar wires the toolbar, list and diagram made above;
    // buildStatusStrip needs m_diagram for its zoom buttons and appends the strip below the stack;
    // reloadTheme needs m_search; fitToolbar measures the finished buttons; publishListHandles
    // needs m_list and the host.
    buildToolbar();
    layout->addWidget(m_toolbar);
    buildList();
    m_diagram = new TableDiagramView;
    // The diagram gets the bridge as the host has it at construction.
    m_diagram->setDatabase(db, m_host->bridge());
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_diagram);
    layout->addWidget(m_stack, 1);
    connectToolbar();
    buildStatusStrip();
    reloadTheme();
    fitToolbar();
    publishListHandles();

    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &DatabasePage::reloadTheme);
}

DatabasePage::~DatabasePage() = default;

QToolButton *DatabasePage::toolbarButton(const QString &text, const QString &iconFile,
                                         const QString &toolTip, bool monochrome)
{
    auto *button = new QToolButton;
    button->setText(text);
    const QString path = u":/icons/"_s + iconFile;
    if (monochrome) {
        // A monochrome icon is drawn in the theme's colours and its file name kept in a property,
        // so that reloadTheme can draw it again when the theme changes; other icons keep their
        // file's own colours.
        button->setIcon(AppTheme::themedIcon(path, 16));
        button->setProperty("monochromeToolbarIcon", iconFile);
    } else {
        button->setIcon(QIcon(path));
    }
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    // As in a tool bar: clicking a button leaves the focus on the list.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton *DatabasePage::statusButton(const QString &text, const QString &iconFile,
                                        const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setIcon(QIcon(u":/icons/"_s + iconFile));
    button->setIconSize(QSize(14, 14));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setFixedHeight(26);
    return button;
}

void DatabasePage::buildToolbar()
{
    m_toolbar = new QWidget;
    m_toolbar->setObjectName(u"dbInfoToolbar"_s);
    m_toolbar->setFixedHeight(32);
    auto *layout = new QHBoxLayout(m_toolbar);
    // These margins and this spacing are what fitToolbar reads back to work out the room the
    // buttons need.
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(2);

    m_openButton =
        toolbarButton(u"Open Table"_s, u"table.svg"_s, u"Open selected table data"_s, false);
    m_designButton =
        toolbarButton(u"Design Table"_s, u"edit.svg"_s, u"Modify table structure"_s, false);
    m_newButton = toolbarButton(u"New Table"_s, u"add.svg"_s, u"Create a new table"_s, true);
    m_dropButton = toolbarButton(u"Drop Table"_s, u"delete.svg"_s, u"Drop selected table"_s, true);
    m_refreshButton = toolbarButton(u"Refresh"_s, u"refresh.svg"_s, u"Reload table list"_s, true);
    m_refreshButton->setObjectName(u"refreshButton"_s);
    m_sortButton = toolbarButton(u"Sort"_s, u"up.svg"_s, u"Toggle sorting options"_s, true);
    m_importButton = toolbarButton(u"Import"_s, u"import.svg"_s, u"Import data from file"_s, false);
    m_exportButton = toolbarButton(u"Export"_s, u"export.svg"_s, u"Export data to file"_s, false);
    // fitToolbar takes texts away from the last of these first, so Export and Import lose theirs
    // before Open Table does.
    for (QToolButton *button : {m_openButton, m_designButton, m_newButton, m_dropButton,
                                m_refreshButton, m_sortButton, m_importButton, m_exportButton})
        layout->addWidget(button);
    // The stretch takes the spare room, keeping the filter field at the right edge.
    layout->addStretch();

    m_search = new QLineEdit;
    m_search->setObjectName(u"dbInfoSearch"_s);
    m_search->setPlaceholderText(u"Filter Tables..."_s);
    // 200 wide where there is room; narrower rather than cut off where there is not.
    m_search->setFixedHeight(24);
    m_search->setMinimumWidth(kSearchMinimumWidth);
    m_search->setMaximumWidth(200);
    QAction *searchIcon = m_search->addAction(AppTheme::themedIcon(u":/icons/search.svg"_s, 16),
                                              QLineEdit::LeadingPosition);
    searchIcon->setObjectName(u"dbInfoSearchIcon"_s);
    layout->addWidget(m_search);
    // Ctrl+F anywhere in the window focuses the filter and selects its text, so that typing
    // replaces the filter.
    auto *find = new QShortcut(QKeySequence(u"Ctrl+F"_s), this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });
}

void DatabasePage::buildList()
{
    m_list = new TableListWidget;
    m_list->setObjectName(u"dbInfoTableList"_s);
    m_list->setColumnCount(6);
    m_list->setHorizontalHeaderLabels(
        {u"Name"_s, u"Rows"_s, u"Data Length"_s, u"Engine"_s, u"Modified Date"_s, u"Comment"_s});
    // Column widths come from applyDatabaseTableListColumnWidths, applied again after each listing
    // is written.
    m_list->horizontalHeader()->setStretchLastSection(false);
    applyDatabaseTableListColumnWidths(m_list);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAlternatingRowColors(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(24);
    m_list->setShowGrid(false);
    m_list->setFrameShape(QFrame::NoFrame);
    // On by default; showListing turns it off while it writes rows by index and finishListing
    // turns it back on.
    m_list->setSortingEnabled(true);
}

void DatabasePage::buildStatusStrip()
{
    auto *strip = new QWidget;
    strip->setObjectName(u"dbInfoStatusBar"_s);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(6);
    // A database's name may hold signs of markup: it shows as it is.
    auto *name = new QLabel(u"Database: %1"_s.arg(m_db));
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    layout->addStretch();

    m_zoomOutButton = statusButton(u"Zoom Out"_s, u"down.svg"_s, u"Zoom out (Ctrl + scroll)"_s);
    m_zoomOutButton->setObjectName(u"dbInfoZoomOutBtn"_s);
    m_zoomInButton = statusButton(u"Zoom In"_s, u"up.svg"_s, u"Zoom in (Ctrl + scroll)"_s);
    m_zoomInButton->setObjectName(u"dbInfoZoomInBtn"_s);
    QToolButton *listButton = statusButton(u"List"_s, u"table.svg"_s, u"Table list view"_s);
    listButton->setObjectName(u"dbInfoListViewBtn"_s);
    QToolButton *diagramButton = statusButton(u"Diagram"_s, u"diagram.svg"_s, u"ER diagram view"_s);
    diagramButton->setObjectName(u"dbInfoDiagramViewBtn"_s);
    diagramButton->setIcon(AppTheme::themedIcon(u":/icons/diagram.svg"_s, 14));
    diagramButton->setProperty("monochromeToolbarIcon", u"diagram.svg"_s);
    // List starts checked to match the stack's first page; the button ids 0 and 1 are the stack
    // indices that switchView uses as they are.
    listButton->setCheckable(true);
    diagramButton->setCheckable(true);
    listButton->setChecked(true);
    m_viewSwitch = new QButtonGroup(this);
    m_viewSwitch->setExclusive(true);
    m_viewSwitch->addButton(listButton, 0);
    m_viewSwitch->addButton(diagramButton, 1);
    layout->addWidget(m_zoomOutButton);
    layout->addWidget(m_zoomInButton);
    layout->addSpacing(8);
    layout->addWidget(listButton);
    layout->addWidget(diagramButton);

    connect(m_viewSwitch, &QButtonGroup::idClicked, this, &DatabasePage::switchView);
    connect(m_zoomInButton, &QToolButton::clicked, m_diagram, &TableDiagramView::zoomIn);
    connect(m_zoomOutButton, &QToolButton::clicked, m_diagram, &TableDiagramView::zoomOut);
    // The zoom buttons act on the diagram only, so they show only while it does.
    m_zoomInButton->hide();
    m_zoomOutButton->hide();
    // The strip goes after the stack in the page's own layout, so it sits at the bottom.
    static_cast<QVBoxLayout *>(this->layout())->addWidget(strip);
}

void DatabasePage::connectToolbar()
{
    connect(m_search, &QLineEdit::textChanged, this, &DatabasePage::applyFilter);
    connect(m_refreshButton, &QToolButton::clicked, this, &DatabasePage::refresh);
    connect(m_sortButton, &QToolButton::clicked, this, &DatabasePage::toggleSort);
    connect(m_openButton, &QToolButton::clicked, this, &DatabasePage::openSelected);
    connect(m_designButton, &QToolButton::clicked, this, &DatabasePage::designSelected);
    // New Table needs no selection, unlike the other table buttons.
    connect(m_newButton, &QToolButton::clicked, this, [this] { tableActions().createTable(); });
    connect(m_dropButton, &QToolButton::clicked, this, &DatabasePage::dropSelected);
    connect(m_importButton, &QToolButton::clicked, this, &DatabasePage::importSelected);
    connect(m_exportButton, &QToolButton::clicked, this, &DatabasePage::exportSelected);
    connect(m_diagram, &TableDiagramView::tableOpenRequested, this,
            [this](const QString &table) { tableActions().open({table}); });
    // A double-click on any cell opens the table named in column 0 of that row.
    connect(m_list, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem *item) {
        if (const QTableWidgetItem *name = m_list->item(item->row(), 0))
            tableActions().open({name->text()});
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &DatabasePage::showTableListMenu);
    // Delete acts only while the list has focus, and goes through animateClick, so that the button
    // flashes and dropSelected runs from its clicked signal.
    auto *deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), m_list);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, m_dropButton,
            [this] { m_dropButton->animateClick(); });
}

void DatabasePage::publishListHandles()
{
    // The page owns these callbacks and publishes raw pointers to them below, so those pointers
    // last only as long as the page.
    m_copyCallback = std::make_unique<std::function<void()>>([this] { copySelected(); });
    m_pasteCallback = std::make_unique<std::function<void()>>([this] { tableActions().paste(); });
    // Copied by the window's paste to run once the paste is in, which may be after the page
    // closed.
    const QPointer<DatabasePage> page(this);
    m_refreshCallback = std::make_unique<std::function<void()>>([page] {
        if (page)
            page->refresh();
    });
    // The bridge pointer published here is the one the host has now.
    m_list->setProperty("dbName", m_db);
    m_list->setProperty("bridge", QVariant::fromValue(untyped(m_host->bridge())));
    m_list->setProperty("connectionItem", QVariant::fromValue(m_host->connectionKey()));
    m_list->setProperty("copyCallback", QVariant::fromValue(untyped(m_copyCallback.get())));
    m_list->setProperty("pasteCallback", QVariant::fromValue(untyped(m_pasteCallback.get())));
    m_list->setProperty("performRefresh", QVariant::fromValue(untyped(m_refreshCallback.get())));
    // The window sees the list's keys and wheel first (copy, paste, rename, sideways scroll).
    if (QWidget *window = m_host->dialogParent()) {
        // Both the list and its viewport are filtered, since mouse and wheel events go to the
        // viewport of a scroll view while key events go to the list.
        m_list->installEventFilter(window);
        m_list->viewport()->installEventFilter(window);
    }
}

void DatabasePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each change of width decides again which buttons keep their texts.
    fitToolbar();
}

// The toolbar's buttons show their texts as far as the page is wide enough for them beside the
// filter field; where it is not, the last buttons show their icons alone (their tool tips still
// name them), so that nothing is cut off. A button may shrink to what it shows, never below; the
// toolbar as a whole asks only for the room of the icons, so that the page can shrink, and the
// page takes the texts away when it has.
void DatabasePage::fitToolbar()
{
    const auto *layout = static_cast<QHBoxLayout *>(m_toolbar->layout());
    const QMargins margins = layout->contentsMargins();
    const QList<QToolButton *> buttons =
        m_toolbar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    // The margins, the filter field at its narrowest, and the spacing after each button.
    const int around = margins.left() + margins.right() + kSearchMinimumWidth +
                       static_cast<int>(buttons.size()) * layout->spacing();
    QList<int> textWidths;
    QList<int> iconWidths;
    int needed = around;
    int iconsOnly = around;
    for (const QToolButton *button : buttons) {
        iconWidths.append(toolbarButtonWidth(button, false));
        textWidths.append(toolbarButtonWidth(button, true));
        needed += textWidths.last();
        iconsOnly += iconWidths.last();
    }
    qsizetype withText = buttons.size();
    // Texts go from the last button backward, each saving its text width less its icon width,
    // until the rest fits: a page 100 px short drops texts from the end until the savings reach
    // 100 px.
    while (withText > 0 && needed > width()) {
        --withText;
        needed -= textWidths[withText] - iconWidths[withText];
    }
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool text = i < withText;
        buttons[i]->setToolButtonStyle(text ? Qt::ToolButtonTextBesideIcon
                                            : Qt::ToolButtonIconOnly);
        // Each button's minimum is what it now shows, so the layout may shrink it to that and
        // never below.
        buttons[i]->setMinimumWidth(text ? textWidths[i] : iconWidths[i]);
    }
    // The toolbar asks only for the icons' room so the page can shrink; the next resize then takes
    // the texts away.
    m_toolbar->setMinimumWidth(iconsOnly);
}

QString DatabasePage::databaseName() const
{
    return m_db;
}

QTableWidget *DatabasePage::tableList() const
{
    return m_list;
}

TableDiagramView *DatabasePage::diagram() const
{
    return m_diagram;
}

TableActions DatabasePage::tableActions() const
{
    // A QPointer, so that the follow-up refresh does nothing once the page is gone.
    const QPointer<DatabasePage> page(const_cast<DatabasePage *>(this));
    return TableActions(m_host, m_db, [page] {
        if (page)
            page->refresh();
    });
}

void DatabasePage::refresh()
{
    refreshWithStatus(u"Tables refreshed."_s);
}

void DatabasePage::refreshWithStatus(const QString &doneStatus)
{
    // The status shown once the listing is in; showListing may put a notice of an ended
    // transaction before it.
    m_refreshedStatus = doneStatus;
    m_host->showStatus(u"Refreshing tables..."_s);
    // Counted before the bridge check, so that even a refresh that fails for want of a connection
    // stops the pending steps of an older one.
    const quint64 generation = ++m_refreshGeneration;
    DatabaseBridge *bridge = m_host->bridge();
    if (!bridge) {
        m_host->showStatus(u"Failed to load tables: Not connected"_s);
        return;
    }
    const QString db = m_db;
    whenFinished(this, bridge->runExclusive([db](BridgeSession &session) {
        return readTableListing(session, db);
    }),
                 [this, generation](const TableListing &listing) {
                     // The listing is copied into a shared pointer once, and each later slice and
                     // step holds that same copy.
                     showListing(std::make_shared<const TableListing>(listing), generation);
                 });
}

void DatabasePage::showListing(const std::shared_ptr<const TableListing> &listing,
                               quint64 generation)
{
    // A late result of a refresh that was overtaken is dropped without touching the list or
    // status.
    if (!isCurrentListing(generation))
        return;
    // The read opened the connection again after the session holding the user's transaction
    // ended: said before what the status says of the listing.
    const QString ended =
        listing->endedTransaction.isEmpty() ? QString() : listing->endedTransaction.notice() + u' ';
    // Put before the done status as well, so the notice shows whether the listing fails or
    // succeeds.
    m_refreshedStatus.prepend(ended);
    if (!listing->ok()) {
        m_host->showStatus(ended + u"Failed to load tables: "_s + listing->error);
        return;
    }
    // Sorting stays off while rows are written by their index. The rows follow in later turns of
    // the event loop, a slice at a time, and the sort that puts them in order in one more: a
    // database of thousands of tables keeps the window answering meanwhile.
    m_list->setSortingEnabled(false);
    m_list->clearContents();
    m_list->setRowCount(0);
    // Emptied to no rows first, then sized to the listing: the rows stand empty until
    // writeListingRows fills them.
    m_list->setRowCount(int(listing->names.size()));
    // Sent as soon as the names are known, before any row is drawn; tablesListed follows only once
    // the list is written and sorted.
    emit tablesRead(listing->names);
    QTimer::singleShot(0, this,
                       [this, listing, generation] { writeListingRows(listing, generation, 0); });
}

bool DatabasePage::isCurrentListing(quint64 generation) const
{
    // A newer refresh took over, or the connection closed and the page is on its way out.
    return generation == m_refreshGeneration && m_host->bridge();
}

void DatabasePage::writeListingRows(const std::shared_ptr<const TableListing> &listing,
                                    quint64 generation, int from)
{
    if (!isCurrentListing(generation))
        return;
    const int count = int(listing->names.size());
    QElapsedTimer step;
    step.start();
    int end = from;
    while (end < count) {
        // The clock is read only every 64 rows and never before the first 64, so a slice writes at
        // least 64 rows or all that remain: at 0.2 ms a row, 8 ms pass after 40 rows, yet the
        // slice ends at 64.
        if ((end - from) % kRowsBetweenChecks == 0 && end > from &&
            step.nsecsElapsed() >= kStepNanoseconds)
            break;
        placeTableListCells(m_list, end, listing->rows->at(end), m_tableIcon);
        ++end;
    }
    // Even after the last slice, finishListing runs in a turn of its own rather than at once.
    QTimer::singleShot(0, this, [this, listing, generation, end, count] {
        if (end < count)
            writeListingRows(listing, generation, end);
        else
            finishListing(listing, generation);
    });
}

void DatabasePage::finishListing(const std::shared_ptr<const TableListing> &listing,
                                 quint64 generation)
{
    if (!isCurrentListing(generation))
        return;
    // Widths are applied again now that the cells hold the listing.
    applyDatabaseTableListColumnWidths(m_list);
    // The sort of thousands of rows is a turn of its own; what follows it gets the next one.
    m_list->setSortingEnabled(true);
    QTimer::singleShot(0, this, [this, listing, generation] {
        if (isCurrentListing(generation))
            announceListing(*listing);
    });
}

void DatabasePage::announceListing(const TableListing &listing)
{
    emit tablesListed(listing.names);
    m_diagram->setTables(listing.names);
    // A diagram on screen is drawn again at once; a hidden one when it is next shown.
    if (m_stack->currentIndex() == 1)
        m_diagram->reloadIfStale();
    m_host->showStatus(m_refreshedStatus);
}

void DatabasePage::applyFilter(const QString &text)
{
    // Only rows whose hidden state changes are touched; an empty filter is contained in every
    // name, so it shows all rows.
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QTableWidgetItem *name = m_list->item(row, 0);
        if (!name)
            continue;
        const bool hide = !name->text().contains(text, Qt::CaseInsensitive);
        if (m_list->isRowHidden(row) != hide)
            m_list->setRowHidden(row, hide);
    }
    m_diagram->setFilterText(text);
}

void DatabasePage::toggleSort()
{
    // The order flips from what the header's indicator shows now, and the sort is always by the
    // Name column.
    const Qt::SortOrder order =
        m_list->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                               : Qt::AscendingOrder;
    m_list->sortByColumn(0, order);
    const bool descending = order == Qt::DescendingOrder;
    const QString iconFile = descending ? u"down.svg"_s : u"up.svg"_s;
    m_sortButton->setText(descending ? u"Sort Z-A"_s : u"Sort A-Z"_s);
    // The button's text changes length, from Sort to Sort A-Z or Sort Z-A, so the toolbar is
    // fitted again.
    fitToolbar();
    // The property names the current arrow, so that a theme change draws that arrow and not the
    // first one.
    m_sortButton->setProperty("monochromeToolbarIcon", iconFile);
    m_sortButton->setIcon(AppTheme::themedIcon(u":/icons/"_s + iconFile, 16));
}

void DatabasePage::switchView(int id)
{
    m_stack->setCurrentIndex(id);
    m_zoomInButton->setVisible(id == 1);
    m_zoomOutButton->setVisible(id == 1);
    if (id == 1)
        m_diagram->activateView();
}

QStringList DatabasePage::selectedPageTableNames() const
{
    // Names come from whichever view is showing: the diagram's selection or the list's.
    if (m_stack->currentIndex() == 1)
        return m_diagram->selectedTableNames();
    return selectedListTableNames();
}

QStringList DatabasePage::selectedListTableNames() const
{
    // selectedItems gives one item per selected cell; the set reduces them to rows and the sort
    // puts them top to bottom. Selecting rows 3 and 1 across 6 columns gives 12 items, rows {1,
    // 3}, and their names in that order.
    QSet<int> rowSet;
    const QList<QTableWidgetItem *> selected = m_list->selectedItems();
    for (const QTableWidgetItem *item : selected)
        rowSet.insert(item->row());
    QList<int> rows(rowSet.begin(), rowSet.end());
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (int row : std::as_const(rows)) {
        if (const QTableWidgetItem *name = m_list->item(row, 0))
            names.append(name->text());
    }
    return names;
}

QString DatabasePage::firstSelectedListTable() const
{
    // Import and export go by the list's selection alone, even while the diagram is showing; the
    // lowest selected row wins.
    int first = -1;
    const QList<QTableWidgetItem *> selected = m_list->selectedItems();
    for (const QTableWidgetItem *item : selected) {
        if (first < 0 || item->row() < first)
            first = item->row();
    }
    const QTableWidgetItem *name = first < 0 ? nullptr : m_list->item(first, 0);
    return name ? name->text() : QString();
}

void DatabasePage::openSelected()
{
    const QStringList names = selectedPageTableNames();
    // Only the first selected table opens.
    if (!names.isEmpty())
        tableActions().open({names.first()});
}

void DatabasePage::designSelected()
{
    const QStringList names = selectedPageTableNames();
    if (names.isEmpty()) {
        UserPrompts::instance().warning(m_host->dialogParent(), u"Design Table"_s,
                                        u"Please select a table to design."_s);
        return;
    }
    // The status text's %1 is passed on unfilled for TableActions to complete.
    tableActions().design({names.first()}, u"Table schema updated: %1"_s);
}

void DatabasePage::dropSelected()
{
    const QStringList names = selectedPageTableNames();
    // Drop takes every selected table, from either view.
    if (!names.isEmpty())
        tableActions().drop(names, u"Tables deleted."_s);
}

void DatabasePage::importSelected()
{
    const QString table = firstSelectedListTable();
    if (table.isEmpty()) {
        UserPrompts::instance().warning(m_host->dialogParent(), u"Import Wizard"_s,
                                        u"Please select a table to import into."_s);
        return;
    }
    // The wizard runs only while there is a bridge, and its result is ignored.
    if (m_host->bridge())
        m_host->runImportWizard(m_db, table, [](bool) {});
}

void DatabasePage::exportSelected()
{
    const QString table = firstSelectedListTable();
    if (!table.isEmpty() && m_host->bridge())
        m_host->runExportWizard(m_db, table, {});
}

void DatabasePage::copySelected()
{
    const QStringList names = selectedListTableNames();
    // Copy takes the list's selection only, and does nothing without one or without a bridge.
    if (names.isEmpty() || !m_host->bridge())
        return;
    m_host->showStatus(u"List: Copying %1 tables..."_s.arg(names.size()));
    tableActions().copy(names);
}

void DatabasePage::showTableListMenu(const QPoint &pos)
{
    // The menu's actions are built on a fresh TableActions, and it is told whether the host has
    // tables on its clipboard.
    execTableListMenu(m_list, pos, tableActions(), m_host->hasTablesOnClipboard());
}

void DatabasePage::reloadTheme()
{
    setStyleSheet(databaseInfoViewStyleSheet());
    QPalette background = palette();
    // The page paints its own background in the theme's base colour, as autofill asks.
    background.setColor(QPalette::Window, QColor(QString(AppTheme::bgBase)));
    setPalette(background);
    setAutoFillBackground(true);
    // findChildren searches all descendants, so buttons in both the toolbar and the status strip
    // are found; those without the property keep their icons.
    const QList<QToolButton *> buttons = findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        const QString iconFile = button->property("monochromeToolbarIcon").toString();
        if (iconFile.isEmpty())
            continue;
        // Status-strip buttons, whose object names start with dbInfo, get the 14 px icons they
        // were built with; toolbar buttons get 16 px.
        const int size = button->objectName().startsWith(u"dbInfo"_s) ? 14 : 16;
        button->setIcon(AppTheme::themedIcon(u":/icons/"_s + iconFile, size));
    }
    const QList<QAction *> searchActions = m_search->actions();
    for (QAction *action : searchActions) {
        // The filter's leading icon is found by the object name given it in buildToolbar and drawn
        // again in the new theme.
        if (action->objectName() == u"dbInfoSearchIcon"_s)
            action->setIcon(AppTheme::themedIcon(u":/icons/search.svg"_s, 16));
    }
}
