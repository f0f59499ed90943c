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
#include <QToolButton>
#include <QVBoxLayout>

struct DatabasePage::Listing
{
    QStringList names;
    QList<QList<QVariant>> metadata;
    QString error;
};

DatabasePage::DatabasePage(const QString &db, DatabaseBridge *bridge, QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_bridge(bridge)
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
        if (generation == m_refreshGeneration)
            showListing(watcher->result());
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
        listing.metadata = session.query(tableListMetadataQuery(db)).rows;
        return listing;
    }));
}

void DatabasePage::showListing(const Listing &listing)
{
    if (!listing.error.isEmpty()) {
        emit statusMessage(QStringLiteral("Failed to load tables: ") + listing.error);
        m_list->setSortingEnabled(true);
        return;
    }
    QHash<QString, const QList<QVariant> *> metadataByName;
    for (const QList<QVariant> &row : listing.metadata) {
        if (row.size() > 5)
            metadataByName.insert(row.first().toString(), &row);
    }
    const QIcon tableIcon(QStringLiteral(":/icons/table.svg"));
    m_list->setRowCount(int(listing.names.size()));
    for (int i = 0; i < listing.names.size(); ++i) {
        if (const QList<QVariant> *metadata = metadataByName.value(listing.names.at(i)))
            writeTableListRow(m_list, i, *metadata, tableIcon);
    }
    applyDatabaseTableListColumnWidths(m_list);
    m_list->setSortingEnabled(true);
    emit tablesListed(listing.names);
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
