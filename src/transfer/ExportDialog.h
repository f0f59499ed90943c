#pragma once

#include "ConnectionInfo.h"
#include "ExportJob.h"
#include "LatestRequest.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class DatabaseBridge;
class JobHandle;
class JobStopQuestion;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QTimer;
struct JobOutcome;
struct QueryResult;

// The export wizard: the format, the file, the columns and the options of an export of one table
// or of a query's result, then the export itself on its last page with a log, a progress bar
// and the elapsed time. The export runs as a job on a connection of its own (ExportJob.h);
// Cancel stops it, Escape and the window's close control ask first (JobStopQuestion), and while
// it runs the dialog does not close. The dialog ends Accepted when it is closed after a
// successful export, Rejected otherwise.
//
// Show it with open() (or show() for the query form): it never waits for the server itself.
class ExportDialog final : public QDialog
{
    Q_OBJECT

public:
    // The export of a table.
    ExportDialog(const QString &database, const QString &table, DatabaseBridge *bridge,
                 QWidget *parent);
    // The export of a query's result; the query runs in `queryDatabase` (none when empty) and
    // reads as in the session of `bridge`, its query tab's connection, which it reads only while
    // it is the session of the tab's runs (`tab`).
    ExportDialog(DatabaseBridge *bridge, const QString &query, const QString &queryDatabase,
                 const QueryTabRun &tab, QWidget *parent);
    ~ExportDialog() override;

    // Escape and the close control: while an export runs they ask whether to stop it instead of
    // closing; after a successful export they accept.
    void reject() override;

    // The elapsed-time display for `ms` milliseconds: "Time: mm:ss.t", the minutes not wrapped.
    static QString elapsedTimeText(qint64 ms);

private slots:
    void onNextClicked();
    void onBackClicked();
    void onBrowseClicked();
    void onStartClicked();
    void onFormatSelected();
    void onSelectAllColumns();
    void onUnselectAllColumns();
    void onCancelClicked();

private:
    void setUp(const QString &title);
    void setupUI();
    QWidget *createFormatPage();
    QWidget *createFilePage();
    QWidget *createColumnsPage();
    QWidget *createOptionsPage();
    QWidget *createProgressPage();
    void loadColumns();
    void showColumnsOrError(const QueryResult &result);
    void showColumns(const QList<QString> &names);
    void applyTheme();
    void showPageAfterDelay(int index);
    void takeEditedPath(QTableWidgetItem *item);

    // The run (the export's own work is ExportJob.h)
    void executeExport();
    void readSessionThenStart(const ExportRequest &request);
    void startJob(const ExportRequest &request);
    bool mayReplaceTarget(const QString &path);
    void stopEarly(const QString &error);
    void showProgress(qint64 rows, qint64 total);
    void finishExport(const JobOutcome &outcome);
    void showOutcome(const JobOutcome &outcome);
    bool isExporting() const;
    void cancelExport();

    void startSpinner();
    void stopSpinner();
    void stopSpinnerOnStart();
    void updateSpinner();
    void startElapsedTimer();
    void stopElapsedTimer();
    void updateElapsedTime();

    QStackedWidget *m_pages = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_startButton = nullptr;
    QString m_formatText;
    QList<QRadioButton *> m_formatButtons;
    QLineEdit *m_pathEdit = nullptr;
    QTableWidget *m_fileTable = nullptr;
    // The file the user has agreed to replace, in Browse's save dialog or at Start; any change of
    // the path takes the agreement back.
    QString m_replaceAgreed;
    QListWidget *m_columnList = nullptr;
    QCheckBox *m_allFieldsBox = nullptr;
    QCheckBox *m_includeTitlesBox = nullptr;
    QTextEdit *m_log = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QString m_database;
    QString m_table;
    QPointer<DatabaseBridge> m_bridge;
    QList<QString> m_columnNames;
    QString m_columnsError; // why the column list could not be read; empty when it was
    bool m_columnsLoading = false;
    bool m_startWaitsForColumns = false; // Start came before the column list
    bool m_startWaitsForSession = false; // for the session of the query's tab (m_sessionReads)
    LatestRequest m_sessionReads;
    bool m_customQuery = false;
    QString m_query;
    QueryTabRun m_tabRun;
    QLabel *m_timeLabel = nullptr;
    QTimer *m_spinnerTimer = nullptr;
    QTimer *m_elapsedTimer = nullptr;
    QElapsedTimer m_clock;
    int m_spinnerAngle = 0;

    ConnectionInfo m_profile; // of the bridge when the dialog was opened
    QString m_queryDatabase;
    QElapsedTimer m_runClock;
    ExportFormat m_runFormat = ExportFormat::Xlsx;
    std::shared_ptr<ExportStatus> m_status;
    JobStopQuestion *m_stopQuestion = nullptr;
    QPointer<JobHandle> m_job;
    bool m_exported = false;
};
