#pragma once

#include "ExcelConverter.h"
#include "ImportTargetColumns.h"

#include "JobHandle.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class ButtonSpinner;
class DatabaseBridge;
class ExcelSourceInspector;
class ImportMappingTable;
class JobStopQuestion;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;
class QWidget;
struct ExcelHeaderListing;
struct ExcelSheetListing;
struct JobOutcome;
struct SourceColumnsResult;

// The dialog that imports a CSV, JSON or Excel file into one existing table, in four steps:
// "Select Source", "Configuration" (the CSV delimiter or the Excel sheet), "Column Mapping"
// and "Import Progress". The import runs as a job on a connection of its own (importJob);
// while it runs, Cancel cancels it, Escape and the window's close button ask first
// (JobStopQuestion), and the dialog stays until the job has ended. It ends Accepted through "Done"
// once an import has run, Rejected when it is closed before.
//
// The table's columns are read in the background when the dialog opens; the source file's
// column names and the Excel converter's answers come in the background too, with the spinner
// on the main button. A source that yields no columns keeps the dialog on "Configuration" with
// a message that says why.
class ImportWizard final : public QDialog
{
    Q_OBJECT

public:
    ImportWizard(const QString &db, const QString &table, DatabaseBridge *bridge,
                 QWidget *parent = nullptr);
    ~ImportWizard() override;

    // The converter the Excel format runs; by default the one installed beside the program.
    void setExcelConverter(const ExcelConverter &converter);

    // For tests and screenshots: the parts a user works with.
    QPushButton *mainButton() const { return m_mainButton; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QListWidget *stepList() const { return m_stepList; }
    QStackedWidget *pages() const { return m_pages; }
    QLineEdit *pathField() const { return m_pathEdit; }
    QComboBox *formatCombo() const { return m_formatCombo; }
    QComboBox *delimiterCombo() const { return m_delimiterCombo; }
    QComboBox *sheetCombo() const { return m_sheetCombo; }
    ImportMappingTable *mappingTable() const { return m_mappingTable; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QTextEdit *log() const { return m_log; }
    // True once the table's columns have been read (or their read failed).
    bool targetColumnsLoaded() const { return m_targetColumnsLoaded; }
    JobHandle *importJob() const { return m_job; }

public slots:
    void reject() override;

private slots:
    void onNextClicked();
    void onBackClicked();
    void onBrowseClicked();
    void onFormatChanged();
    void onStartImport();
    void onCancelClicked();
    void reloadTheme();

private:
    // Building the widgets
    void setupUI();
    // A page that starts with a line of explanation in the muted colour.
    QWidget *createExplainedPage(int margins, int spacing, const QString &explanation,
                                 QVBoxLayout **layout);
    QWidget *createSourcePage();
    QWidget *createConfigPage();
    QWidget *createMappingPage();
    QWidget *createProgressPage();
    void styleStepList();

    // Steps
    void runDeferredNext(int step, int generation);
    void advanceFrom(int step);
    void showStep(int step);
    void stayOnStep();
    void setMainButtonNext();
    void connectMainButton(void (ImportWizard::*slot)());
    bool isExcel() const;
    bool isCsv() const;

    // Sources and columns
    void loadTableColumns();
    void whenTargetColumnsLoaded(std::function<void()> continuation);
    void readSourceColumns(int generation);
    void onSourceColumnsRead(const SourceColumnsResult &columns, int generation);
    void fetchExcelSheets(int generation);
    void onSheetsListed(const ExcelSheetListing &listing, int generation);
    void fetchExcelHeaders(int generation);
    void onHeadersFetched(const ExcelHeaderListing &headers, int generation);
    void mapSourceColumns(int generation);
    void setupMappingTable();
    void clearMappingTable();

    // The import
    void startImport();
    void onImportFinished(const JobOutcome &outcome);
    bool isImporting() const;
    void cancelImport();

    void startSpinner();
    void stopSpinner();

    const QString m_db;
    const QString m_table;
    QPointer<DatabaseBridge> m_bridge;

    QListWidget *m_stepList = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_mainButton = nullptr;
    QMetaObject::Connection m_mainButtonClick; // what the main button does now
    QPushButton *m_cancelButton = nullptr;
    QLineEdit *m_pathEdit = nullptr;
    QComboBox *m_formatCombo = nullptr;
    QWidget *m_csvOptions = nullptr;
    QComboBox *m_delimiterCombo = nullptr;
    QWidget *m_excelOptions = nullptr;
    QComboBox *m_sheetCombo = nullptr;
    ImportMappingTable *m_mappingTable = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QTextEdit *m_log = nullptr;
    QLabel *m_hintLabel = nullptr;
    ButtonSpinner *m_spinner = nullptr;
    ExcelSourceInspector *m_inspector = nullptr;

    QList<ImportTargetColumn> m_targetColumns;
    QString m_targetColumnsError; // why the table's columns could not be read
    bool m_targetColumnsLoaded = false;
    std::function<void()> m_afterTargetColumns;
    QList<QString> m_sourceColumns;
    QString m_interpreter;
    int m_stepGeneration = 0;
    JobStopQuestion *m_stopQuestion = nullptr;
    QPointer<JobHandle> m_job;
    QPointer<JobHandle> m_columnsJob; // reading the source's column names
    QElapsedTimer m_importClock;
};
