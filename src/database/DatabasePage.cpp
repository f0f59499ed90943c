#include "DatabasePage.h"

#include "AppTheme.h"
#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "DatabasePageStyle.h"
#include "DatabaseTableList.h"
#include "SqlTextHelpers.h"
#include "ThemeManager.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows written per turn of the event loop: a big database fills its list in steps, so the window
// keeps answering meanwhile.
constexpr int rowsPerStep = 500;

} // namespace

struct DatabasePage::Listing
{
    QStringList names;               // in the server's order
    QList<QList<QVariant>> metadata; // per name; empty when the server gave none for it
    QString error;
};

DatabasePage::DatabasePage(const QString &db, DatabaseBridge *bridge, QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_bridge(bridge)
    , m_tableIcon(QStringLiteral(":/icons/table.svg"))
{
    setObjectName(QStringLiteral("DatabaseInfo_") + db);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("dbInfoToolbar"));
    m_toolbar->setFixedHeight(32);
    auto *toolbarLayout = new QHBoxLayout(m_toolbar);
    toolbarLayout->setContentsMargins(8, 0, 8, 0);
    m_refreshButton = new QToolButton(m_toolbar);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setProperty("monochromeToolbarIcon", QStringLiteral("refresh.svg"));
    m_refreshButton->setText(QStringLiteral("Refresh"));
    m_refreshButton->setToolTip(QStringLiteral("Reload table list"));
    m_refreshButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refreshButton->setAutoRaise(true);
    toolbarLayout->addWidget(m_refreshButton);
    toolbarLayout->addStretch();
    layout->addWidget(m_toolbar);

    m_list = new QTableWidget(0, 6, this);
    m_list->setObjectName(QStringLiteral("dbInfoTableList"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Rows"),
                                       QStringLiteral("Data Length"), QStringLiteral("Engine"),
                                       QStringLiteral("Modified Date"), QStringLiteral("Comment")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(24);
    m_list->setShowGrid(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSortingEnabled(true);
    applyDatabaseTableListColumnWidths(m_list);
    layout->addWidget(m_list, 1);

    connect(m_refreshButton, &QToolButton::clicked, this, &DatabasePage::refresh);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &DatabasePage::reloadTheme);
    reloadTheme();
}

QString DatabasePage::databaseName() const
{
    return m_db;
}

QTableWidget *DatabasePage::tableList() const
{
    return m_list;
}

void DatabasePage::refresh()
{
    emit statusMessage(QStringLiteral("Refreshing tables..."));
    m_list->setSortingEnabled(false);
    m_list->clearContents();
    m_list->setRowCount(0);

    const quint64 generation = ++m_refreshGeneration;
    const QString db = m_db;
    auto *watcher = new QFutureWatcher<Listing>(this);
    connect(watcher, &QFutureWatcher<Listing>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        showListing(std::make_shared<const Listing>(watcher->result()), generation, 0);
    });
    // One unit, so that the two statements see the same schema state.
    watcher->setFuture(m_bridge->runExclusive([db](BridgeSession &session) {
        Listing listing;
        const QueryResult tables =
            session.query(QStringLiteral("SHOW TABLES FROM `%1`").arg(sqlEscapeIdentifier(db)));
        if (!tables.error.isEmpty()) {
            listing.error = tables.error;
            return listing;
        }
        for (const QList<QVariant> &row : tables.rows)
            listing.names.append(row.value(0).toString());
        const QueryResult metadata = session.query(tableListMetadataQuery(db));
        QHash<QString, const QList<QVariant> *> byName;
        for (const QList<QVariant> &row : metadata.rows) {
            if (row.size() > 5)
                byName.insert(row.first().toString(), &row);
        }
        listing.metadata.reserve(listing.names.size());
        for (const QString &name : std::as_const(listing.names)) {
            const QList<QVariant> *row = byName.value(name);
            listing.metadata.append(row ? *row : QList<QVariant>());
        }
        return listing;
    }));
}

void DatabasePage::showListing(const std::shared_ptr<const Listing> &listing, quint64 generation,
                               int from)
{
    if (generation != m_refreshGeneration)
        return;
    if (!listing->error.isEmpty()) {
        emit statusMessage(QStringLiteral("Failed to load tables: ") + listing->error);
        m_list->setSortingEnabled(true);
        return;
    }
    const int count = int(listing->names.size());
    if (from == 0)
        m_list->setRowCount(count);
    const int end = std::min(from + rowsPerStep, count);
    for (int i = from; i < end; ++i) {
        if (!listing->metadata.at(i).isEmpty())
            writeTableListRow(m_list, i, listing->metadata.at(i), m_tableIcon);
    }
    if (end < count) {
        QTimer::singleShot(
            0, this, [this, listing, generation, end] { showListing(listing, generation, end); });
        return;
    }
    applyDatabaseTableListColumnWidths(m_list);
    m_list->setSortingEnabled(true);
    emit tablesListed(listing->names);
    emit statusMessage(QStringLiteral("Tables refreshed."));
}

void DatabasePage::reloadTheme()
{
    m_refreshButton->setIcon(AppTheme::themedIcon(QStringLiteral(":/icons/refresh.svg"), 16));
    setStyleSheet(databaseInfoViewStyleSheet());
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(QString(AppTheme::bgBase)));
    setAutoFillBackground(true);
    setPalette(background);
}
