#pragma once

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QSignalSpy>
#include <QString>

#include <memory>

class DatabaseBridge;
class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QueryExecution;
class QueryWidget;
class SqlCodeEditor;

// A query tab inside a main window's tab area, titled the way the main window titles it, with
// handles on the parts a user sees.
class QueryTab
{
public:
    // `others`: the connections the tab may choose besides its own, "local".
    QueryTab(DatabaseBridge *bridge, const QString &db, const QList<QString> &databases = {},
             QMap<QString, DatabaseBridge *> others = {});

    // Runs the text as the user would and waits until its page is on screen.
    bool run(const QString &text);
    bool clickAndWait(QToolButton *button);
    // Chooses the connection `name` in the picker as the user would, and waits until its
    // databases are listed and one is chosen.
    bool chooseConnection(const QString &name);
    // Chooses the database `name` in the picker as the user would; false when it is not listed.
    bool chooseDatabase(const QString &name);

    QString summary(const QString &key) const;
    QString lastMessage(int column) const;
    // The text of the grid's cell.
    QString cell(int row, int column) const;
    QString enabledPageButtons() const;

    QMainWindow window;
    QTabWidget *tabs = nullptr;
    QueryWidget *widget = nullptr;
    SqlCodeEditor *editor = nullptr;
    QueryExecution *execution = nullptr;
    QTabWidget *results = nullptr;
    QTableView *grid = nullptr;
    QTreeWidget *messages = nullptr;
    QTreeWidget *summaryList = nullptr;
    QToolButton *runButton = nullptr;
    QToolButton *stop = nullptr;
    QToolButton *explain = nullptr;
    QToolButton *exportButton = nullptr;
    QComboBox *connectionPicker = nullptr;
    QComboBox *databasePicker = nullptr;
    QList<QToolButton *> pageButtons; // first, previous, next, last
    QLabel *timeLabel = nullptr;
    QLabel *pageLabel = nullptr;
    QComboBox *pageSize = nullptr;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> counted;
};

// What a tab says instead of running its text in a session that is not the one it knows.
inline const QString kNewSessionNotice = QStringLiteral(
    "The connection was opened again since this tab last ran, so this is a new session: the "
    "temporary tables, user variables and settings (sql_mode, time zone, …) of the old "
    "session are gone. Nothing of the text was run; Run it again to run it in the new "
    "session.");
