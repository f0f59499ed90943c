#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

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
    void showListing(const Listing &listing);

    QString m_db;
    DatabaseBridge *m_bridge = nullptr;
    QWidget *m_toolbar = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QTableWidget *m_list = nullptr;
    quint64 m_refreshGeneration = 0;
};
