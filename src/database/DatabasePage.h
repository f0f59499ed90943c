#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class DatabaseBridge;
class QTableWidget;
class QToolButton;

// The page of one database of a connection: the list of its tables with their size, engine,
// modification date and comment. It uses the bridge but does not own it; the window closes the
// page before the bridge goes.
class DatabasePage : public QWidget
{
    Q_OBJECT

public:
    DatabasePage(const QString &db, DatabaseBridge *bridge, QWidget *parent = nullptr);

    QString databaseName() const;
    QTableWidget *tableList() const;

public slots:
    // Reads the tables again (the "refreshButton" runs it). A refresh started later makes the
    // results of earlier ones void.
    void refresh();
    void reloadTheme();

signals:
    void statusMessage(const QString &message);
    // The tables a refresh found, in the server's order.
    void tablesListed(const QStringList &names);

private:
    struct Listing;
    // Writes rows from `from` on, a step at a time, while `generation` is the latest refresh.
    void showListing(const std::shared_ptr<const Listing> &listing, quint64 generation, int from);

    QString m_db;
    DatabaseBridge *m_bridge = nullptr;
    QWidget *m_toolbar = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QTableWidget *m_list = nullptr;
    QIcon m_tableIcon;
    quint64 m_refreshGeneration = 0;
};
