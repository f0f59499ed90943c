/*
 * Runs a five-page export wizard (format, file, columns, options, progress) for a table or for a
 * query from a query tab, writing XLSX, CSV or JSON through a background job. Construction builds
 * the pages, applies the theme and starts reading the column list on the server at once. Next
 * changes pages after a short spinner delay. Start asks about replacing an existing file;
 * executeExport then checks the path and columns, waiting for a list still loading and, for a
 * query, for the tab's session state, before startJob hands an ExportRequest to the JobRunner. The
 * job's progress, log lines and shared ExportStatus phase drive the bar and Start's text until
 * finishExport and showOutcome.
 */
#include "ExportDialog.h"

#include "ExportDialogStyle.h"

#include "AppTheme.h"
#include "JobStopQuestion.h"
#include "ThemeManager.h"
#include "UserPrompts.h"

#include "BridgeSession.h"
#include "CsvTextHelpers.h"
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "SafeFileNames.h"
#include "SqlTextHelpers.h"
#include "WhenFinished.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The query's columns as its tab's session gives them; `sessionError` when that session is not
// the connection's.
struct ColumnsRead
{
    QueryResult result;
    // Empty unless the tab's session could not be entered or had ended; when set, result is not
    // read.
    QString sessionError;
};

// Settings key of the folder Browse last saved into; it seeds the default path and the save
// dialog.
const QString kLastExportFolder = QStringLiteral("lastExportFolder");
// Delay after Next before the page changes, while the spinner turns on Next.
constexpr int kPageDelayMs = 500;
// Index of the progress page, the fifth added in setupUI; Next stops there and Start takes its
// place.
constexpr int kLastPage = 4;
// Streaming XLSX rows fill the bar up to 89 of 100 at most, leaving room for the closing step at
// 95.
constexpr int kXlsxStreamProgressMax = 90;
constexpr int kXlsxCloseProgress = 95;

QSettings exportSettings()
{
    return QSettings(QStringLiteral("Vadrel"), QStringLiteral("Vadrel"));
}

QString rememberedExportFolder()
{
    // Until Browse stores a folder, the user's desktop is used.
    return exportSettings()
        .value(kLastExportFolder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
        .toString();
}

QIcon footerIcon(const QString &name)
{
    return AppTheme::themedIcon(QStringLiteral(":/icons/") + name, 16);
}

QString fileFilter(ExportFormat format)
{
    // Xlsx leaves the switch and, like any other value, gets the Excel filter below.
    switch (format) {
    case ExportFormat::Csv:
        return QStringLiteral("CSV Files (*.csv)");
    case ExportFormat::Json:
        return QStringLiteral("JSON Files (*.json)");
    case ExportFormat::Xlsx:
        break;
    }
    return QStringLiteral("Excel Files (*.xlsx)");
}

// A name typed without a folder is taken in the folder the page showed (`shownPath`'s), never in
// the folder the program happened to be started from. An absolute path stays as typed.
QString resolvedTargetPath(const QString &typed, const QString &shownPath)
{
    const QString path = QDir::fromNativeSeparators(typed);
    // An empty text stays empty, so Start still reports that no path was chosen.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return QDir::toNativeSeparators(path);
    // Example: "out.csv" typed while the field shows C:\data\t.xlsx gives C:\data\out.csv;
    // "..\out.csv" gives C:\out.csv after cleanPath. With nothing shown, the remembered folder is
    // used.
    const QString folder = shownPath.isEmpty()
                               ? rememberedExportFolder()
                               : QFileInfo(QDir::fromNativeSeparators(shownPath)).absolutePath();
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absoluteFilePath(path)));
}

// A file name without an extension gets the format's, as a format choice gives it; a name with
// another extension is the user's own choice and stays.
QString withFormatExtension(const QString &path, ExportFormat format)
{
    // Examples for CSV: "report" becomes report.csv, "report." becomes report.csv without a second
    // dot, and "report.v2" stays as it is.
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    const QString dot = path.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".");
    return path + dot + exportFileExtension(format);
}

// An option the export does not offer: shown in its place, unticked, and cannot be ticked.
QCheckBox *unavailableOption(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setEnabled(false);
    return box;
}

QLabel *headingLabel(const QString &text, int marginBottom, QWidget *parent)
{
    // Checked in debug builds only: the margin must be one of ExportDialogStyle::headingMargins.
    Q_ASSERT(std::find(std::begin(ExportDialogStyle::headingMargins),
                       std::end(ExportDialogStyle::headingMargins),
                       marginBottom) != std::end(ExportDialogStyle::headingMargins));
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("exportWizardHeading"));
    label->setProperty(ExportDialogStyle::headingMarginProperty, marginBottom);
    return label;
}

} // namespace

ExportDialog::ExportDialog(const QString &database, const QString &table, DatabaseBridge *bridge,
                           QWidget *parent)
    : QDialog(parent)
    , m_database(database)
    , m_table(table)
    , m_bridge(bridge)
{
    setUp(QStringLiteral("Export Wizard"));
}

// A query export shows "Custom Query" as its table and leaves m_database empty; the query's
// database comes in queryDatabase.
ExportDialog::ExportDialog(DatabaseBridge *bridge, const QString &query,
                           const QString &queryDatabase, const QueryTabRun &tab, QWidget *parent)
    : QDialog(parent)
    , m_table(QStringLiteral("Custom Query"))
    , m_bridge(bridge)
    , m_customQuery(true)
    , m_query(query)
    , m_tabRun(tab)
    , m_queryDatabase(queryDatabase)
{
    setUp(QStringLiteral("Export Wizard - Query"));
}

void ExportDialog::setUp(const QString &title)
{
    // Without a bridge the profile stays default-built and loadColumns reads nothing.
    if (m_bridge)
        m_profile = m_bridge->connectionInfo();
    setWindowTitle(title);
    // The stop question is given cancelExport as what to do when stopping is chosen.
    m_stopQuestion = new JobStopQuestion(this, this, [this] { cancelExport(); });
    resize(600, 420);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Must come before applyTheme and loadColumns: the log and the column list they touch are
    // built by the page builders.
    setupUI();
    ThemeManager::bindThemeReload(this, [this] { applyTheme(); });
    applyTheme();
    loadColumns();
}

// A running export is cancelled by the handle, a child of the dialog.
ExportDialog::~ExportDialog() = default;

// ---------------------------------------------------------------------------------------------
// Building the pages

void ExportDialog::setupUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(10, 10, 10, 10);
    m_pages = new QStackedWidget(content);
    // The order fixes the page indexes: 0 format, 1 file, 2 columns, 3 options, 4 progress
    // (kLastPage).
    m_pages->addWidget(createFormatPage());
    m_pages->addWidget(createFilePage());
    m_pages->addWidget(createColumnsPage());
    m_pages->addWidget(createOptionsPage());
    m_pages->addWidget(createProgressPage());
    contentLayout->addWidget(m_pages);
    layout->addWidget(content, 1);

    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("exportWizardFooter"));
    footer->setFixedHeight(45);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(15, 5, 15, 5);
    footerLayout->addStretch();
    m_backButton =
        new QPushButton(footerIcon(QStringLiteral("prev.svg")), QStringLiteral("  Back"), footer);
    m_nextButton =
        new QPushButton(footerIcon(QStringLiteral("next.svg")), QStringLiteral("Next  "), footer);
    // Right-to-left puts the arrow icon after the text.
    m_nextButton->setLayoutDirection(Qt::RightToLeft);
    // As the default button, Next is pressed by Enter.
    m_nextButton->setDefault(true);
    m_startButton = new QPushButton(QStringLiteral("Start  "), footer);
    // Hidden until the progress page, where it replaces Next.
    m_startButton->hide();
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), footer);
    for (QPushButton *button : {m_backButton, m_nextButton, m_startButton, m_cancelButton})
        footerLayout->addWidget(button);
    m_backButton->setEnabled(false);
    layout->addWidget(footer);

    connect(m_nextButton, &QPushButton::clicked, this, &ExportDialog::onNextClicked);
    connect(m_backButton, &QPushButton::clicked, this, &ExportDialog::onBackClicked);
    connect(m_startButton, &QPushButton::clicked, this, &ExportDialog::onStartClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ExportDialog::onCancelClicked);
}

QWidget *ExportDialog::createFormatPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(headingLabel(
        QStringLiteral("This wizard allows you to specify details of how to export your data. "
                       "Which export format would you like?"),
        10, page));
    layout->addWidget(new QLabel(QStringLiteral("Export format:"), page));
    auto *group = new QButtonGroup(page);
    group->setExclusive(true);
    const QStringList choices = {QStringLiteral("Excel file (2007 or later) (*.xlsx)"),
                                 QStringLiteral("CSV file (*.csv)"),
                                 QStringLiteral("JSON file (*.json)")};
    for (int id = 0; id < choices.size(); ++id) {
        auto *button = new QRadioButton(choices[id], page);
        group->addButton(button, id);
        layout->addWidget(button);
        m_formatButtons.append(button);
    }
    m_formatButtons.first()->setChecked(true);
    // Connected after the first choice is made, so that it does not count as the user's.
    for (QRadioButton *button : std::as_const(m_formatButtons))
        connect(button, &QRadioButton::toggled, this, &ExportDialog::onFormatSelected);
    layout->addStretch();
    return page;
}

QWidget *ExportDialog::createFilePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(headingLabel(
        QStringLiteral("You can select the export file and define some additional options."), 5,
        page));
    m_pathEdit = new QLineEdit(page);
    // Hidden: the file table's second cell is the visible editor of this path.
    m_pathEdit->hide();
    layout->addWidget(m_pathEdit);

    m_fileTable = new QTableWidget(1, 2, page);
    m_fileTable->setHorizontalHeaderLabels({QStringLiteral("Source"), QStringLiteral("Export to")});
    m_fileTable->horizontalHeader()->setStretchLastSection(true);
    m_fileTable->verticalHeader()->hide();
    m_fileTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *source = new QTableWidgetItem(m_table);
    // The source cell can be ticked but not edited.
    source->setFlags((source->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    source->setCheckState(Qt::Checked);
    m_fileTable->setItem(0, 0, source);
    m_fileTable->setItem(0, 1, new QTableWidgetItem());
    layout->addWidget(m_fileTable);

    auto *browseRow = new QHBoxLayout;
    browseRow->addStretch();
    auto *browse = new QPushButton(QStringLiteral("Browse..."), page);
    browseRow->addWidget(browse);
    layout->addLayout(browseRow);

    connect(browse, &QPushButton::clicked, this, &ExportDialog::onBrowseClicked);
    // The path field is what the run reads; the file table shows it, and an edit there sets it.
    connect(m_pathEdit, &QLineEdit::textChanged, this, [this](const QString &path) {
        m_fileTable->item(0, 1)->setText(path);
        // Moving away from the path agreed to drops the agreement, so Start asks again for any
        // existing file.
        if (path != m_replaceAgreed)
            m_replaceAgreed.clear();
    });
    connect(m_fileTable, &QTableWidget::itemChanged, this, &ExportDialog::takeEditedPath);
    // A table may be called anything: its file name stays inside the folder.
    m_pathEdit->setText(QDir::toNativeSeparators(rememberedExportFolder() + QLatin1Char('/') +
                                                 safeFileBaseName(m_table) +
                                                 QStringLiteral(".xlsx")));
    return page;
}

QWidget *ExportDialog::createColumnsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(
        headingLabel(QStringLiteral("You can select the fields to export."), 5, page));
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("Source Table:"), page));
    auto *source = new QLineEdit(m_table, page);
    source->setReadOnly(true);
    sourceRow->addWidget(source);
    layout->addLayout(sourceRow);
    layout->addWidget(new QLabel(QStringLiteral("Available Fields:"), page));
    m_columnList = new QListWidget(page);
    layout->addWidget(m_columnList);

    auto *buttons = new QHBoxLayout;
    auto *selectAll = new QPushButton(QStringLiteral("Select All"), page);
    auto *unselectAll = new QPushButton(QStringLiteral("Unselect All"), page);
    m_allFieldsBox = new QCheckBox(QStringLiteral("All fields"), page);
    m_allFieldsBox->setChecked(true);
    buttons->addWidget(selectAll);
    buttons->addWidget(unselectAll);
    buttons->addWidget(m_allFieldsBox);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(selectAll, &QPushButton::clicked, this, &ExportDialog::onSelectAllColumns);
    connect(unselectAll, &QPushButton::clicked, this, &ExportDialog::onUnselectAllColumns);
    // Only ticking the box selects every field; unticking it changes nothing by itself.
    connect(m_allFieldsBox, &QCheckBox::stateChanged, this, [this](int state) {
        if (state == Qt::Checked)
            onSelectAllColumns();
    });
    return page;
}

QWidget *ExportDialog::createOptionsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(
        headingLabel(QStringLiteral("You can define some additional options."), 10, page));
    // The run always writes a new file, stops at the first error and writes zeros as they are.
    layout->addWidget(unavailableOption(QStringLiteral("Append"), page));
    layout->addWidget(unavailableOption(QStringLiteral("Continue on error"), page));
    layout->addSpacing(5);

    auto *fileFormats = new QGroupBox(QStringLiteral("File Formats"), page);
    auto *fileLayout = new QVBoxLayout(fileFormats);
    m_includeTitlesBox = new QCheckBox(QStringLiteral("Include column titles"), fileFormats);
    m_includeTitlesBox->setChecked(true);
    fileLayout->addWidget(m_includeTitlesBox);
    layout->addWidget(fileFormats);

    auto *dataFormats = new QGroupBox(QStringLiteral("Data Formats"), page);
    auto *dataLayout = new QVBoxLayout(dataFormats);
    dataLayout->addWidget(unavailableOption(QStringLiteral("Blank if zero"), dataFormats));
    layout->addWidget(dataFormats);
    layout->addStretch();
    return page;
}

QWidget *ExportDialog::createProgressPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(headingLabel(
        QStringLiteral("We have gathered all information the wizard needs to export your data. "
                       "Click the Start button to begin exporting."),
        8, page));
    m_log = new QTextEdit(page);
    m_log->setReadOnly(true);
    layout->addWidget(m_log);
    m_progressBar = new QProgressBar(page);
    m_progressBar->setValue(0);
    layout->addWidget(m_progressBar);
    m_timeLabel = new QLabel(QStringLiteral("Time: 00:00.0"), page);
    m_timeLabel->setObjectName(QStringLiteral("exportWizardTime"));
    // Shown only once Start runs the elapsed-time clock.
    m_timeLabel->hide();
    layout->addWidget(m_timeLabel);
    return page;
}

// The column list comes from the server in the background; the user meets it two pages on.
void ExportDialog::loadColumns()
{
    // Without a bridge m_columnsLoading stays false and the list stays empty, so Start stops with
    // "No columns selected".
    if (!m_bridge)
        return;
    const QString statement =
        m_customQuery ? queryColumnsStatement(m_query)
                      : QStringLiteral("SHOW COLUMNS FROM ") + quoteTable(m_database, m_table);
    // A query reads its tables in the database it runs in, set in the same unit of work, and in
    // its tab's session only. The statement is built around the user's text: it goes alone, so
    // that it runs whole or not.
    const QString database = m_customQuery ? m_queryDatabase : QString();
    // Only a query export uses the tab's session; a table export runs on whatever session the
    // bridge gives.
    const std::optional<QueryTabRun> tab =
        m_customQuery ? std::optional<QueryTabRun>(m_tabRun) : std::nullopt;
    const QFuture<ColumnsRead> columns =
        m_bridge->runExclusive([database, statement, tab](BridgeSession &session) {
            ColumnsRead read;
            if (tab) {
                // If the tab's session cannot be entered, no statement runs and the session's
                // error is returned.
                if (const StatusResult entered = enterTabSession(session, *tab); !entered.ok()) {
                    read.sessionError = entered.error;
                    return read;
                }
            }
            // A table export passes no database and runs no USE; its SHOW COLUMNS is built from
            // m_database.
            if (!database.isEmpty())
                read.result = session.query(QStringLiteral("USE ") + quoteName(database));
            // A failed USE leaves its error in result and skips the column statement.
            if (read.result.ok())
                read.result = session.queryAlone(statement);
            // A failure is blamed on the session only when the tab's session has ended; otherwise
            // the statement's own error stands.
            if (tab && !read.result.ok() && tabSessionHasEnded(session, *tab))
                read.sessionError = tabSessionEndedText();
            return read;
        });
    // Set before the result can arrive, so a Start pressed meanwhile waits instead of finding an
    // empty list.
    m_columnsLoading = true;
    whenFinished(this, columns, [this](const ColumnsRead &read) {
        m_columnsLoading = false;
        if (!read.sessionError.isEmpty()) {
            m_columnsError = QStringLiteral("Error: ") + read.sessionError;
            m_log->append(m_columnsError);
        } else {
            showColumnsOrError(read.result);
        }
        // A Start that waited resumes only after the list or its error is in place, so
        // executeExport sees the final state.
        if (m_startWaitsForColumns) {
            m_startWaitsForColumns = false;
            executeExport();
        }
    });
}

void ExportDialog::showColumnsOrError(const QueryResult &result)
{
    if (!result.ok()) {
        // Said at once in the log, and again by Start: an empty list is no empty table.
        m_columnsError = QStringLiteral("Error: Failed to read the columns: ") + result.error;
        m_log->append(m_columnsError);
        return;
    }
    QList<QString> names;
    if (m_customQuery) {
        // A query's fields are its result's column names; for a table each SHOW COLUMNS row starts
        // with a field name, and rows without one are skipped.
        names = result.columns;
    } else {
        for (const QList<QVariant> &row : result.rows) {
            if (!row.isEmpty() && !row.first().toString().isEmpty())
                names.append(row.first().toString());
        }
    }
    showColumns(names);
}

void ExportDialog::showColumns(const QList<QString> &names)
{
    // Every field starts ticked, matching the ticked "All fields" box.
    m_columnNames = names;
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, m_columnList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void ExportDialog::applyTheme()
{
    setStyleSheet(ExportDialogStyle::sheet());
}

// ---------------------------------------------------------------------------------------------
// Choices and navigation

void ExportDialog::onFormatSelected()
{
    const auto checked =
        std::find_if(m_formatButtons.cbegin(), m_formatButtons.cend(),
                     [](const QRadioButton *button) { return button->isChecked(); });
    // toggled fires for the button switched off as well as the one switched on; both calls find
    // the same checked button and give the same path.
    if (checked == m_formatButtons.cend())
        return;
    m_formatText = (*checked)->text();
    const QString path = m_pathEdit->text();
    if (path.isEmpty())
        return;
    // The whole name before the extension stays: report.final.xlsx becomes report.final.csv.
    const QFileInfo file(path);
    m_pathEdit->setText(QDir::toNativeSeparators(
        file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QLatin1Char('.') +
        exportFileExtension(exportFormatFromChoice(m_formatText))));
}

void ExportDialog::takeEditedPath(QTableWidgetItem *item)
{
    // The path field's own text, shown in the cell, comes back here too.
    if (item->column() != 1 || item->text() == m_pathEdit->text())
        return;
    // Setting the field fires textChanged, which writes the cell and comes back here with equal
    // text, stopping at the check above.
    m_pathEdit->setText(resolvedTargetPath(item->text().trimmed(), m_pathEdit->text()));
    // The cell shows the whole path the run writes, also when the field did not change.
    item->setText(m_pathEdit->text());
}

void ExportDialog::onBrowseClicked()
{
    // Opens in the remembered folder with the table's safe file name and the chosen format's
    // filter.
    const QString path = UserPrompts::instance().getSaveFileName(
        this, QStringLiteral("Save Export File"),
        rememberedExportFolder() + QLatin1Char('/') + safeFileBaseName(m_table),
        fileFilter(exportFormatFromChoice(m_formatText)));
    if (path.isEmpty())
        return;
    const QString chosen = QDir::toNativeSeparators(path);
    m_pathEdit->setText(withFormatExtension(chosen, exportFormatFromChoice(m_formatText)));
    // The save dialog has asked whether to replace the file it named; a file named with the
    // extension added is asked about at Start.
    if (m_pathEdit->text() == chosen)
        m_replaceAgreed = chosen;
    // The folder of the chosen file becomes the default for later exports and Browse calls.
    exportSettings().setValue(kLastExportFolder, QFileInfo(path).absolutePath());
}

void ExportDialog::onSelectAllColumns()
{
    for (int i = 0; i < m_columnList->count(); ++i)
        m_columnList->item(i)->setCheckState(Qt::Checked);
    // Keeps "All fields" ticked to match; its handler selects again, which changes nothing.
    m_allFieldsBox->setChecked(true);
}

void ExportDialog::onUnselectAllColumns()
{
    for (int i = 0; i < m_columnList->count(); ++i)
        m_columnList->item(i)->setCheckState(Qt::Unchecked);
    // Unticking "All fields" does not trigger a selection, since its handler acts on Checked only.
    m_allFieldsBox->setChecked(false);
}

void ExportDialog::onNextClicked()
{
    const int index = m_pages->currentIndex();
    // A disabled Next is where updateSpinner draws during the delay, since Start is hidden before
    // the last page.
    m_nextButton->setEnabled(false);
    startSpinner();
    // The page index at the click is captured; the page after it is shown when the delay ends.
    QTimer::singleShot(kPageDelayMs, this, [this, index] { showPageAfterDelay(index); });
}

void ExportDialog::showPageAfterDelay(int index)
{
    stopSpinner();
    // On the last page there is no further page to show.
    if (index < kLastPage)
        m_pages->setCurrentIndex(index + 1);
    m_nextButton->setEnabled(true);
    // The icon, text and direction are restored after the spinner frames replaced the icon.
    m_nextButton->setIcon(footerIcon(QStringLiteral("next.svg")));
    m_nextButton->setText(QStringLiteral("Next  "));
    m_nextButton->setLayoutDirection(Qt::RightToLeft);
    if (m_pages->currentIndex() > 0)
        m_backButton->setEnabled(true);
    const bool last = m_pages->currentIndex() == kLastPage;
    m_nextButton->setVisible(!last);
    // Start replaces Next only on the progress page.
    m_startButton->setVisible(last);
}

void ExportDialog::onBackClicked()
{
    if (m_pages->currentIndex() > 0)
        m_pages->setCurrentIndex(m_pages->currentIndex() - 1);
    m_backButton->setEnabled(m_pages->currentIndex() > 0);
    // Going back always leaves the last page, so Next returns and Start hides.
    m_nextButton->show();
    m_startButton->hide();
}

void ExportDialog::onCancelClicked()
{
    if (isExporting())
        cancelExport();
    else
        reject();
}

void ExportDialog::reject()
{
    if (m_startWaitsForColumns || m_startWaitsForSession) {
        // Escape while Start waits for the column list or the tab's session: the run never
        // began.
        m_startWaitsForColumns = false;
        m_startWaitsForSession = false;
        // Pending session reads are dropped, so a late result is not delivered.
        m_sessionReads.dropAll();
        stopEarly(QStringLiteral("Export cancelled: no file was written."));
        return;
    }
    if (isExporting()) {
        // A running job is not stopped at once: the stop question decides.
        m_stopQuestion->ask(m_job);
        return;
    }
    // After a successful export, closing counts as accepted, also by Escape or the Close button.
    if (m_exported)
        accept();
    else
        QDialog::reject();
}

// ---------------------------------------------------------------------------------------------
// The run

void ExportDialog::onStartClicked()
{
    // Asked before anything runs or looks as if it ran, so that No leaves the file as it is.
    if (!mayReplaceTarget(m_pathEdit->text()))
        return;
    // A disabled, visible Start is where updateSpinner draws while the export runs.
    m_startButton->setEnabled(false);
    startSpinner();
    startElapsedTimer();
    m_startButton->setText(QStringLiteral(" Exporting...  "));
    m_backButton->setEnabled(false);
    executeExport();
}

void ExportDialog::executeExport()
{
    const QString path = m_pathEdit->text();
    // Times the run itself for the final log line; it restarts if the run resumes after the column
    // list arrives.
    m_runClock.start();
    if (path.isEmpty()) {
        stopEarly(QStringLiteral("Error: No file path selected."));
        return;
    }
    if (m_columnsLoading) {
        // The column list is still on its way; the run goes on when it lands.
        m_startWaitsForColumns = true;
        // Start stays disabled and the spinner keeps turning until the list lands and loadColumns
        // calls this again.
        return;
    }
    m_log->append(QStringLiteral("Starting export (Streaming Mode)..."));
    m_log->append(QStringLiteral("Source Table: ") + m_table);
    m_log->append(QStringLiteral("Target File: ") + path);

    ExportRequest request;
    // The ticked fields, in list order, become the exported columns.
    for (int i = 0; i < m_columnList->count(); ++i) {
        const QListWidgetItem *item = m_columnList->item(i);
        if (item->checkState() == Qt::Checked)
            request.columns.append(item->text());
    }
    // A column read error takes precedence over an empty selection, since the list stays empty
    // after one.
    if (!m_columnsError.isEmpty()) {
        stopEarly(m_columnsError);
        return;
    }
    if (request.columns.isEmpty()) {
        stopEarly(QStringLiteral("Error: No columns selected."));
        return;
    }
    request.profile = m_profile;
    request.database = m_customQuery ? m_queryDatabase : m_database;
    request.table = m_table;
    request.customQuery = m_customQuery;
    request.query = m_query;
    request.format = exportFormatFromChoice(m_formatText);
    request.includeTitles = m_includeTitlesBox->isChecked();
    // The job gets forward slashes; the field shows the platform's separators.
    request.filePath = QDir::fromNativeSeparators(path);
    request.csvSeparator = defaultCsvListSeparator();
    // The format of this run, which showProgress and showOutcome use to shape the bar.
    m_runFormat = request.format;
    // A query first reads its tab's session state; a table export starts its job at once.
    if (m_customQuery)
        readSessionThenStart(request);
    else
        startJob(request);
}

// The query runs on the export's own connection, but must read there as it does in its tab:
// what its rows depend on in the tab's session is read first, in one unit on the tab's
// connection, in the database the tab runs it in.
void ExportDialog::readSessionThenStart(const ExportRequest &request)
{
    if (!m_bridge) {
        stopEarly(QStringLiteral("Error: Not connected"));
        return;
    }
    // Copies captured by value, so the work on the bridge reads no member of the dialog.
    const QString database = m_queryDatabase;
    const QString query = m_query;
    const QueryTabRun tab = m_tabRun;
    // Each read gets a number; its result is delivered only while the isLatest predicate holds for
    // that number.
    const quint64 read = m_sessionReads.start();
    m_startWaitsForSession = true;
    whenFinished(
        this, m_bridge->runExclusive([database, query, tab](BridgeSession &session) {
            return readQuerySessionState(session, database, query, tab);
        }),
        [this, read] { return m_sessionReads.isLatest(read); },
        [this, request](const QuerySessionStateResult &session) {
            m_startWaitsForSession = false;
            if (!session.ok()) {
                stopEarly(QStringLiteral("Error: ") + session.error);
                return;
            }
            ExportRequest inSession = request;
            // The session state joins a copy of the request, so the job reads as the tab does.
            inSession.session = session.state;
            startJob(inSession);
        });
}

void ExportDialog::startJob(const ExportRequest &request)
{
    // A fresh status for each run; the job gets it through the pointer it captured, and the GUI
    // reads its phase in showProgress and the log handler.
    m_status = std::make_shared<ExportStatus>(ExportPhase::Exporting);
    // The handle is made a child of the dialog by passing this.
    m_job = JobRunner::instance()->start(
        QStringLiteral("Export"),
        [request, status = m_status](JobContext &context) {
            return runExport(context, request, *status);
        },
        this);
    connect(m_job, &JobHandle::progressChanged, this, &ExportDialog::showProgress);
    connect(m_job, &JobHandle::logged, this, [this](const QStringList &lines) {
        for (const QString &line : lines)
            m_log->append(line);
        // A log batch that arrives in the closing phase moves the bar to 95 even without a
        // progress signal.
        if (m_status->load() == ExportPhase::Closing) {
            m_progressBar->setRange(0, 100);
            m_progressBar->setValue(kXlsxCloseProgress);
        }
    });
    connect(m_job, &JobHandle::finished, this, &ExportDialog::finishExport);
    // What the stop question reports about the followed job is appended to the log.
    m_stopQuestion->follow(m_job, [this](const QString &text) { m_log->append(text); });
    m_cancelButton->setEnabled(true);
}

// Browse's save dialog has asked about the file it chose, and a file agreed to once is not
// asked about again.
bool ExportDialog::mayReplaceTarget(const QString &path)
{
    // An existing file is asked about only when it is not the path already agreed to.
    if (path == m_replaceAgreed || !QFileInfo(QDir::fromNativeSeparators(path)).isFile())
        return true;
    // No is the default answer, so Enter keeps the file.
    const QMessageBox::StandardButton answer = UserPrompts::instance().question(
        this, QStringLiteral("Replace File"),
        QStringLiteral("'%1' already exists.\nDo you want to replace it?").arg(path),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    m_replaceAgreed = path;
    return true;
}

// Nothing ran: the user may go back, change the choices and start again.
void ExportDialog::stopEarly(const QString &error)
{
    m_log->append(error);
    stopSpinnerOnStart();
    stopElapsedTimer();
    m_startButton->setEnabled(true);
    m_startButton->setText(QStringLiteral("Start"));
    m_cancelButton->setEnabled(true);
    m_backButton->setEnabled(true);
}

void ExportDialog::showProgress(qint64 rows, qint64 total)
{
    // While counting or closing, the row numbers are ignored and the phase alone sets the bar and
    // Start's text.
    switch (m_status->load()) {
    case ExportPhase::Counting:
        m_startButton->setText(QStringLiteral("Counting..."));
        // A 0..0 range shows a busy bar while rows are counted.
        m_progressBar->setRange(0, 0);
        return;
    case ExportPhase::Closing:
        m_startButton->setText(QStringLiteral("Closing file..."));
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(kXlsxCloseProgress);
        return;
    case ExportPhase::Exporting:
        break;
    }
    if (m_runFormat == ExportFormat::Xlsx) {
        m_progressBar->setRange(0, 100);
        // Example: 500 of 1000 rows gives 45; all 1000 would give 90 but are held at 89.
        m_progressBar->setValue(
            total > 0 ? std::min(kXlsxStreamProgressMax - 1,
                                 int(double(rows) / double(total) * kXlsxStreamProgressMax))
                      : 0);
    } else {
        // The bar counts in int; a larger total moves it in coarser steps.
        const qint64 scale = total / std::numeric_limits<int>::max() + 1;
        // Example: a total of 5,000,000,000 gives scale 3 and a range of 0 to 1,666,666,666;
        // totals up to 2,147,483,647 keep scale 1.
        m_progressBar->setRange(0, int(total / scale));
        // A zero total leaves a busy 0..0 bar and sets no value; rows past the total are clamped
        // to it.
        if (total > 0)
            m_progressBar->setValue(int(std::min(rows, total) / scale));
    }
    // Start's text shows the rows so far, e.g. "Exported 1200 rows...".
    m_startButton->setText(rows == 0 ? QStringLiteral("Exporting...")
                                     : QStringLiteral("Exported %1 rows...").arg(rows));
}

void ExportDialog::finishExport(const JobOutcome &outcome)
{
    // With the handle cleared isExporting is false, so Cancel and Escape close instead of asking.
    m_job = nullptr;
    // An open failure is recognised by the leading text of its error; nothing was written, so the
    // dialog is left ready for another Start.
    if (outcome.isFailed() && outcome.error.startsWith(exportCannotOpenFileText())) {
        // Nothing ran: the user may choose another file and start again.
        m_log->append(QStringLiteral("Error: ") + outcome.error);
        stopSpinnerOnStart();
        stopElapsedTimer();
        m_startButton->setEnabled(true);
        m_startButton->setText(QStringLiteral("Start  "));
        m_backButton->setEnabled(true);
        m_cancelButton->setEnabled(true);
        return;
    }
    if (outcome.isCancelled()) {
        m_log->append(QStringLiteral("Export cancelled: no file was written."));
        stopSpinnerOnStart();
        stopElapsedTimer();
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(0);
        m_startButton->setEnabled(true);
        m_startButton->setText(QStringLiteral("Start  "));
        m_backButton->setEnabled(true);
        m_cancelButton->setEnabled(true);
        return;
    }
    showOutcome(outcome);
}

void ExportDialog::showOutcome(const JobOutcome &outcome)
{
    const double seconds = m_runClock.elapsed() / 1000.0;
    // XLSX and bars with a maximum of 100 or less end at 100 of 100; a zero-total 0..0 bar thus
    // also ends full. Larger ranges fill to their own maximum.
    if (m_runFormat == ExportFormat::Xlsx || m_progressBar->maximum() <= 100) {
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(100);
    } else {
        m_progressBar->setValue(m_progressBar->maximum());
    }
    if (outcome.isFailed()) {
        m_log->append(QStringLiteral("Error during export: ") + outcome.error);
    } else {
        // Marks the dialog so closing it afterwards accepts it.
        m_exported = true;
        m_log->append(QStringLiteral("Export completed successfully."));
        m_log->append(QStringLiteral("Total rows exported: %1").arg(outcome.counts.rows));
        m_log->append(QStringLiteral("Time elapsed: %1 s").arg(seconds, 0, 'f', 2));
    }
    // Scrolls the log to its last line.
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    stopSpinner();
    stopElapsedTimer();
    // The apply icon replaces the last spinner frame.
    m_startButton->setIcon(QIcon(QStringLiteral(":/icons/apply.svg")));
    m_startButton->setText(QStringLiteral(" Finished  "));
    m_startButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    // Cancel becomes Close; with no job running it calls reject, which accepts after a success.
    m_cancelButton->setText(QStringLiteral("Close"));
}

bool ExportDialog::isExporting() const
{
    // A handle kept after its job ended does not count as exporting.
    return m_job && m_job->isRunning();
}

void ExportDialog::cancelExport()
{
    // Cancel stays disabled until finishExport handles the cancelled outcome and enables it again.
    m_job->cancel();
    m_cancelButton->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Spinner and clock

void ExportDialog::startSpinner()
{
    if (!m_spinnerTimer) {
        m_spinnerTimer = new QTimer(this);
        connect(m_spinnerTimer, &QTimer::timeout, this, &ExportDialog::updateSpinner);
    }
    m_spinnerAngle = 0;
    // A frame every 50 ms; each start turns from the upright picture again.
    m_spinnerTimer->start(50);
}

void ExportDialog::stopSpinner()
{
    if (m_spinnerTimer)
        m_spinnerTimer->stop();
}

// A Start button that can be pressed again shows no frozen turn of the spinner.
void ExportDialog::stopSpinnerOnStart()
{
    stopSpinner();
    m_startButton->setIcon(QIcon());
}

void ExportDialog::updateSpinner()
{
    // Steps of 30 degrees give 12 frames per turn, one full turn every 600 ms.
    m_spinnerAngle = (m_spinnerAngle + 30) % 360;
    // The picture is loaded again on every tick and drawn into a transparent copy of the same
    // size.
    const QPixmap source(QStringLiteral(":/icons/spinner.svg"));
    QPixmap turned(source.size());
    turned.fill(Qt::transparent);
    {
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Translating to the centre and back turns the picture about its middle rather than its
        // corner.
        painter.translate(turned.width() / 2.0, turned.height() / 2.0);
        painter.rotate(m_spinnerAngle);
        painter.translate(-turned.width() / 2.0, -turned.height() / 2.0);
        painter.drawPixmap(0, 0, source);
    }
    const QIcon icon(turned);
    // A disabled, visible Start (a run in progress) takes the frame first; otherwise a disabled
    // Next during the page delay.
    if (!m_startButton->isEnabled() && m_startButton->isVisible())
        m_startButton->setIcon(icon);
    else if (!m_nextButton->isEnabled())
        m_nextButton->setIcon(icon);
}

void ExportDialog::startElapsedTimer()
{
    // The label's clock restarts for each Start; it is separate from m_runClock.
    m_clock.restart();
    if (!m_elapsedTimer) {
        m_elapsedTimer = new QTimer(this);
        // Updated every 100 ms, matching the label's tenths of a second.
        m_elapsedTimer->setInterval(100);
        connect(m_elapsedTimer, &QTimer::timeout, this, &ExportDialog::updateElapsedTime);
    }
    m_timeLabel->show();
    m_elapsedTimer->start();
}

void ExportDialog::stopElapsedTimer()
{
    if (m_elapsedTimer)
        m_elapsedTimer->stop();
}

void ExportDialog::updateElapsedTime()
{
    m_timeLabel->setText(elapsedTimeText(m_clock.elapsed()));
}

QString ExportDialog::elapsedTimeText(qint64 ms)
{
    // Example: 75,300 ms gives minutes 1, seconds 75 - 60 = 15 and tenths 753 - 750 = 3, so "Time:
    // 01:15.3".
    return QStringLiteral("Time: %1:%2.%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 - 60 * (ms / 60000), 2, 10, QLatin1Char('0'))
        .arg(ms / 100 - 10 * (ms / 1000));
}
