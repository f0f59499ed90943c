/*
 * Runs the four-step import dialog: a step list that only mirrors the current page, a stack of
 * pages in the same order, and a footer whose main button is rewired for each step through
 * connectMainButton. Next validates the step, then defers its work by one event-loop turn and tags
 * it with a generation number; Back and any later Next raise m_stepGeneration, so an answer that
 * arrives for an older generation only resets the buttons. On Next from Select Source, an Excel
 * file first has its sheets listed; on Next from Configuration, the source's column names are
 * read, for Excel through the inspector and for CSV and JSON in a background job, and the mapping
 * is built once the table's columns, requested in the constructor, have arrived. Start Import
 * packs the mapping into an ImportRequest and runs importJob as a job whose progress, log lines
 * and end feed the progress page, after which the main button turns into Done.
 */
#include "ImportWizard.h"

#include "ButtonSpinner.h"
#include "ComboPopupPlacementFilter.h"
#include "CsvImportReader.h"
#include "ExcelSourceInspector.h"
#include "ImportJob.h"
#include "ImportMappingTable.h"
#include "ImportWizardStyle.h"
#include "JsonImportReader.h"

#include "AppTheme.h"
#include "CsvTextHelpers.h"
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "JobStopQuestion.h"
#include "ThemeManager.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The values are the page indices in m_pages and the rows of m_stepList, since setupUI adds both
// in this order; tests such as next <= ColumnMapping rely on it.
enum Step { SelectSource = 0, Configuration = 1, ColumnMapping = 2, ImportProgress = 3 };

// The trailing spaces keep the text apart from the icon, which the RightToLeft layout direction
// places to its right.
const QString kNextText = u"Next  "_s;
// The delimiter guess reads at most this much of each of its lines.
constexpr qint64 kSampleLineBytes = 64 * 1024;
const QString kStartText = u"Start Import  "_s;

QIcon nextIcon()
{
    return AppTheme::themedIcon(u":/icons/next.svg"_s, 16);
}

// Selects the delimiter the first lines of the file suggest, without reporting a change.
void detectCsvDelimiterForCombo(QComboBox *combo, const QString &path)
{
    QFile file(path);
    // A file that cannot be opened leaves the delimiter as it is.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QList<QString> lines;
    // At most ten lines are sampled. A line longer than kSampleLineBytes comes back in pieces, and
    // its rest counts as the next sample line.
    while (lines.size() < 10 && !file.atEnd()) {
        QByteArray line = file.readLine(kSampleLineBytes);
        // "\n" is stripped before "\r", so lines ending in CRLF and in LF both come out without a
        // line ending.
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(csvDelimiterComboIndexForChar(detectCsvDelimiterFromSample(lines)));
}

// A panel of the configuration page: a caption beside a combo box, both in a grid.
QWidget *comboPanel(QWidget *page, const QString &caption, QComboBox **combo)
{
    auto *panel = new QWidget(page);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    *combo = new QComboBox(panel);
    configureWizardComboBox(*combo, 0);
    grid->addWidget(new QLabel(caption, panel), 0, 0);
    grid->addWidget(*combo, 0, 1);
    return panel;
}

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A page of the stack with its vertical box.
QWidget *newPage(QWidget *dialog, int margins, int spacing, QVBoxLayout **layout)
{
    auto *page = new QWidget(dialog);
    // The shared object name lets the wizard's style sheet select every page with one rule.
    page->setObjectName(u"importWizardPage"_s);
    *layout = new QVBoxLayout(page);
    (*layout)->setContentsMargins(margins, margins, margins, margins);
    (*layout)->setSpacing(spacing);
    return page;
}

} // namespace

ImportWizard::ImportWizard(const QString &db, const QString &table, DatabaseBridge *bridge,
                           QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_table(table)
    , m_bridge(bridge)
    , m_stopQuestion(new JobStopQuestion(this, this, [this] { cancelImport(); }))
{
    setWindowTitle(u"Import Wizard - "_s + table);
    resize(700, 500);
    // setupUI must come first, because reloadTheme uses the buttons and the step list it creates.
    // The table's columns are requested last, in the background, so they are often ready by the
    // time the mapping needs them.
    setupUI();
    // The lambda runs reloadTheme again on each theme switch, and that call restyles every combo
    // box, including the mapping boxes.
    ThemeManager::bindThemeReload(this, [this] { reloadTheme(); });
    reloadTheme();
    loadTableColumns();
}

ImportWizard::~ImportWizard() = default;

void ImportWizard::setExcelConverter(const ExcelConverter &converter)
{
    // Deleting the old inspector also removes the connections this dialog made to it.
    delete m_inspector;
    m_inspector = new ExcelSourceInspector(converter, this);
}

// ---------------------------------------------------------------------------------------------
// Building the widgets

void ImportWizard::setupUI()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_stepList = new QListWidget(this);
    m_stepList->setFixedWidth(180);
    m_stepList->setIconSize(QSize(16, 16));
    m_stepList->setFocusPolicy(Qt::NoFocus);
    m_stepList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_stepList->setSpacing(1);
    m_stepList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_stepList->setStyleSheet(u"QListWidget::item { margin: 0px; }"_s);
    const QList<std::pair<QString, QString>> steps = {{u"Select Source"_s, u"folder.svg"_s},
                                                      {u"Configuration"_s, u"edit.svg"_s},
                                                      {u"Column Mapping"_s, u"table.svg"_s},
                                                      {u"Import Progress"_s, u"import.svg"_s}};
    for (const auto &[name, icon] : steps)
        new QListWidgetItem(AppTheme::coloredIcon(u":/icons/"_s + icon, 16), u"  "_s + name,
                            m_stepList);
    m_stepList->setCurrentRow(SelectSource);
    // The list shows the progress only: a click on another step is taken back.
    connect(m_stepList, &QListWidget::currentRowChanged, this, [this](int row) {
        // A click on another step is undone. The blocker keeps the undo from re-entering this
        // handler.
        if (row != m_pages->currentIndex()) {
            const QSignalBlocker blocker(m_stepList);
            m_stepList->setCurrentRow(m_pages->currentIndex());
        }
        // This runs in either case, so the bold row always follows the current row.
        styleStepList();
    });
    layout->addWidget(m_stepList);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    auto *header = new QWidget(this);
    header->setObjectName(u"importWizardHeader"_s);
    header->setFixedHeight(40);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 0, 20, 0);
    auto *title = new QLabel(u"Import Data: "_s + m_table, header);
    title->setObjectName(u"importWizardTitle"_s);
    title->setTextFormat(Qt::PlainText); // a table's name shows as it is, never as markup
    headerLayout->addWidget(title);
    right->addWidget(header);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(createSourcePage());
    m_pages->addWidget(createConfigPage());
    m_pages->addWidget(createMappingPage());
    m_pages->addWidget(createProgressPage());
    right->addWidget(m_pages);

    auto *footer = new QWidget(this);
    footer->setObjectName(u"importWizardFooter"_s);
    footer->setFixedHeight(60);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(20, 0, 20, 0);
    footerLayout->addStretch();
    m_backButton = new QPushButton(u"  Back"_s, footer);
    m_backButton->setIcon(AppTheme::themedIcon(u":/icons/prev.svg"_s, 16));
    m_backButton->setEnabled(false);
    m_mainButton = new QPushButton(kNextText, footer);
    m_mainButton->setObjectName(u"importWizardMainButton"_s);
    m_mainButton->setIcon(nextIcon());
    // RightToLeft puts the Next arrow on the right of the text.
    m_mainButton->setLayoutDirection(Qt::RightToLeft);
    m_cancelButton = new QPushButton(u"Cancel"_s, footer);
    footerLayout->addWidget(m_backButton);
    footerLayout->addWidget(m_mainButton);
    footerLayout->addSpacing(10);
    footerLayout->addWidget(m_cancelButton);
    right->addWidget(footer);
    layout->addLayout(right);

    m_spinner = new ButtonSpinner(m_mainButton);
    // This is the default converter; setExcelConverter replaces it.
    m_inspector = new ExcelSourceInspector(ExcelConverter::installed(), this);
    connect(m_backButton, &QPushButton::clicked, this, &ImportWizard::onBackClicked);
    // The click is wired through connectMainButton so that advanceFrom, onBackClicked and
    // onImportFinished can later swap only this connection.
    connectMainButton(&ImportWizard::onNextClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ImportWizard::onCancelClicked);
    styleStepList();
}

QWidget *ImportWizard::createSourcePage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = newPage(this, 30, 15, &layout);
    m_hintLabel = wrappedLabel(
        u"Select a source file from your local machine to begin the import process."_s, page);
    m_hintLabel->setObjectName(u"importWizardHint"_s);
    layout->addWidget(m_hintLabel);
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    m_formatCombo = new QComboBox(page);
    // The item order must match ImportFormat, because isExcel, isCsv and startImport convert the
    // current index to and from ImportFormat. The filters in onBrowseClicked follow the same
    // order.
    m_formatCombo->addItems({u"Excel (Microsoft Excel Spreadsheet)"_s,
                             u"CSV (Comma Separated Values)"_s, u"JSON (Standard JSON Array)"_s});
    configureWizardComboBox(m_formatCombo, 0);
    grid->addWidget(new QLabel(u"File Format:"_s, page), 0, 0);
    grid->addWidget(m_formatCombo, 0, 1, 1, 2);
    m_pathEdit = new QLineEdit(page);
    m_pathEdit->setPlaceholderText(u"Click browse to select a file..."_s);
    auto *browse = new QPushButton(u"Browse..."_s, page);
    grid->addWidget(new QLabel(u"File Path:"_s, page), 1, 0);
    grid->addWidget(m_pathEdit, 1, 1);
    grid->addWidget(browse, 1, 2);
    layout->addLayout(grid);
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, &ImportWizard::onBrowseClicked);
    // A format change shows the matching option panel on Configuration and guesses the CSV
    // delimiter again.
    connect(m_formatCombo, &QComboBox::currentIndexChanged, this, &ImportWizard::onFormatChanged);
    return page;
}

QWidget *ImportWizard::createExplainedPage(int margins, int spacing, const QString &explanation,
                                           QVBoxLayout **layout)
{
    QWidget *page = newPage(this, margins, spacing, layout);
    QLabel *note = wrappedLabel(explanation, page);
    note->setObjectName(u"importWizardNote"_s);
    (*layout)->addWidget(note);
    return page;
}

QWidget *ImportWizard::createConfigPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = createExplainedPage(
        30, 15, u"Configure how the application should interpret your source file."_s, &layout);

    m_csvOptions = comboPanel(page, u"Delimiter:"_s, &m_delimiterCombo);
    m_delimiterCombo->addItems({u", (Comma)"_s, u"; (Semicolon)"_s, u"\\t (Tab)"_s});
    // Before any file has been inspected, the delimiter starts on the system's list separator.
    m_delimiterCombo->setCurrentIndex(csvDelimiterComboIndexForChar(defaultCsvListSeparator()));
    layout->addWidget(m_csvOptions);
    m_excelOptions = comboPanel(page, u"Select Sheet:"_s, &m_sheetCombo);
    // The Excel panel starts hidden; onFormatChanged sets the visibility of both panels whenever
    // Configuration is entered.
    m_excelOptions->hide();
    layout->addWidget(m_excelOptions);
    layout->addStretch();
    return page;
}

QWidget *ImportWizard::createMappingPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = createExplainedPage(
        15, 10, u"Match the source file columns with your database table columns."_s, &layout);
    auto *tableBox = new QVBoxLayout;
    tableBox->setContentsMargins(0, 5, 0, 5);
    m_mappingTable = new ImportMappingTable(page);
    m_mappingTable->setObjectName(u"importWizardMapping"_s);
    tableBox->addWidget(m_mappingTable);
    layout->addLayout(tableBox);
    return page;
}

QWidget *ImportWizard::createProgressPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = newPage(this, 20, 15, &layout);
    layout->addWidget(new QLabel(u"Importing data, please wait..."_s, page));
    m_progressBar = new QProgressBar(page);
    m_progressBar->setObjectName(u"importWizardProgress"_s);
    m_progressBar->setFixedHeight(12);
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);
    m_log = new QTextEdit(page);
    m_log->setObjectName(u"importWizardLog"_s);
    m_log->setReadOnly(true);
    layout->addWidget(m_log);
    return page;
}

void ImportWizard::styleStepList()
{
    for (int row = 0; row < m_stepList->count(); ++row) {
        QListWidgetItem *item = m_stepList->item(row);
        QFont font = item->font();
        // Only the current step is DemiBold, so the list shows the user's progress.
        font.setWeight(row == m_stepList->currentRow() ? QFont::DemiBold : QFont::Normal);
        item->setFont(font);
    }
}

void ImportWizard::reloadTheme()
{
    setStyleSheet(ImportWizardStyle::sheet());
    // findChildren also reaches the boxes inside the mapping table; boxes built later get the
    // style in setupMappingTable.
    for (QComboBox *combo : findChildren<QComboBox *>())
        applyWizardComboStyle(combo);
    m_backButton->setIcon(AppTheme::themedIcon(u":/icons/prev.svg"_s, 16));
    // After an import, Done keeps its apply icon instead of the Next arrow.
    if (m_mainButton->text() != u"Done"_s)
        m_mainButton->setIcon(nextIcon());
    styleStepList();
}

// ---------------------------------------------------------------------------------------------
// Steps

bool ImportWizard::isExcel() const
{
    return m_formatCombo->currentIndex() == int(ImportFormat::Excel);
}

bool ImportWizard::isCsv() const
{
    return m_formatCombo->currentIndex() == int(ImportFormat::Csv);
}

// Only the click's own connection is replaced: Qt keeps connections of its own to the button
// (its style sheet caches learn of its destruction through one), which must stay.
void ImportWizard::connectMainButton(void (ImportWizard::*slot)())
{
    // On the first call the connection is still empty, and disconnecting it does nothing.
    disconnect(m_mainButtonClick);
    m_mainButtonClick = connect(m_mainButton, &QPushButton::clicked, this, slot);
}

void ImportWizard::setMainButtonNext()
{
    m_mainButton->setText(kNextText);
    m_mainButton->setIcon(nextIcon());
    m_mainButton->setLayoutDirection(Qt::RightToLeft);
}

void ImportWizard::onNextClicked()
{
    const int step = m_pages->currentIndex();
    // Only the path's existence as a file is checked; a suffix that does not fit the chosen format
    // passes here.
    if (step == SelectSource && !QFileInfo(m_pathEdit->text()).isFile()) {
        UserPrompts::instance().warning(this, u"Error"_s, u"Please select a valid source file."_s);
        return;
    }
    // The Excel sheets were listed when leaving Select Source; with none listed, no headers can be
    // fetched.
    if (step == Configuration && isExcel() && m_sheetCombo->count() == 0) {
        UserPrompts::instance().warning(
            this, u"Error"_s, u"No Excel sheets were found. Go back and verify the file."_s);
        return;
    }
    // The button stays disabled until the step's work ends in advanceFrom or stayOnStep, which
    // blocks a second click while an answer is pending.
    m_mainButton->setEnabled(false);
    startSpinner();
    // For example, Next on Configuration takes generation 5; if Back then raises it to 6, every
    // answer tagged 5 only resets the buttons.
    const int generation = ++m_stepGeneration;
    // Deferring lets the disabled button and the spinner repaint before runDeferredNext runs, and
    // a Back pressed in between is seen through the generation.
    QTimer::singleShot(0, this, [this, step, generation] { runDeferredNext(step, generation); });
}

void ImportWizard::runDeferredNext(int step, int generation)
{
    if (generation != m_stepGeneration) {
        stayOnStep();
        return;
    }
    // An Excel file must have its sheets listed before Configuration; onSheetsListed advances when
    // they arrive. CSV and JSON fall through and advance at once.
    if (step == SelectSource && isExcel()) {
        fetchExcelSheets(generation);
        return;
    }
    // Leaving Configuration needs the source's column names first; mapSourceColumns advances once
    // they and the table's columns are known.
    if (step == Configuration) {
        if (isExcel())
            fetchExcelHeaders(generation);
        else
            readSourceColumns(generation);
        return;
    }
    // Only steps that need no background answer get here, for example Column Mapping moving on to
    // Import Progress.
    advanceFrom(step);
}

// A pending Next that ends without moving: the main button works again.
void ImportWizard::stayOnStep()
{
    stopSpinner();
    m_mainButton->setEnabled(true);
    // On Import Progress the main button keeps its Start Import or Done text and its wiring.
    if (m_pages->currentIndex() <= ColumnMapping)
        setMainButtonNext();
}

void ImportWizard::showStep(int step)
{
    m_pages->setCurrentIndex(step);
    // The blocker keeps the currentRowChanged handler from running for this programmatic change.
    const QSignalBlocker blocker(m_stepList);
    m_stepList->setCurrentRow(step);
    styleStepList();
}

void ImportWizard::advanceFrom(int step)
{
    stopSpinner();
    const int next = step + 1;
    showStep(next);
    m_backButton->setEnabled(true);
    // On entering Configuration, onFormatChanged shows the right panel and guesses the delimiter
    // from the chosen file again.
    if (next == Configuration)
        onFormatChanged();
    if (next == ColumnMapping)
        m_mainButton->setText(kNextText);
    // On the last page the main button starts the import instead of moving on; setMainButtonNext
    // is skipped, so the label stays Start Import.
    if (next == ImportProgress) {
        m_mainButton->setText(kStartText);
        connectMainButton(&ImportWizard::onStartImport);
    }
    m_mainButton->setEnabled(true);
    if (next <= ColumnMapping)
        setMainButtonNext();
}

void ImportWizard::onBackClicked()
{
    // The generation is raised first, so any answer still pending for an earlier Next counts as
    // stale.
    ++m_stepGeneration;
    const int step = m_pages->currentIndex();
    if (step == SelectSource)
        return;
    // Late answers from the inspector or the columns job would be dropped by the generation check
    // anyway; cancelling them stops the work itself.
    m_inspector->cancel();
    if (m_columnsJob)
        m_columnsJob->cancel();
    stopSpinner();
    // Leaving the mapping clears its rows and the source's column names, so the next Next reads
    // and builds them afresh.
    if (step == ColumnMapping)
        clearMappingTable();
    // advanceFrom wired the button to onStartImport; going back to the mapping needs Next again.
    if (step == ImportProgress)
        connectMainButton(&ImportWizard::onNextClicked);
    showStep(step - 1);
    setMainButtonNext();
    // Back stays enabled only when a step lies before the new one: going back from Configuration
    // (1) to Select Source (0) disables it.
    m_backButton->setEnabled(step - 1 > SelectSource);
    m_mainButton->setEnabled(true);
}

void ImportWizard::onBrowseClicked()
{
    // value() gives an empty filter for an index outside the list.
    static const QList<QString> filters = {u"Excel Files (*.xls *.xlsx)"_s, u"CSV Files (*.csv)"_s,
                                           u"JSON Files (*.json)"_s};
    const QString path = UserPrompts::instance().getOpenFileName(
        this, u"Select File"_s, m_pathEdit->text(), filters.value(m_formatCombo->currentIndex()));
    // A cancelled file dialog leaves the path and the format unchanged.
    if (path.isEmpty())
        return;
    m_pathEdit->setText(path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix selects the format; any other suffix keeps the format the user chose.
    if (suffix == "xls"_L1 || suffix == "xlsx"_L1) {
        m_formatCombo->setCurrentIndex(int(ImportFormat::Excel));
    } else if (suffix == "csv"_L1) {
        m_formatCombo->setCurrentIndex(int(ImportFormat::Csv));
        // The explicit guess covers a format that was CSV already, where setCurrentIndex reports
        // no change and onFormatChanged does not run.
        detectCsvDelimiterForCombo(m_delimiterCombo, path);
    } else if (suffix == "json"_L1) {
        m_formatCombo->setCurrentIndex(int(ImportFormat::Json));
    }
}

void ImportWizard::onFormatChanged()
{
    m_csvOptions->setVisible(isCsv());
    m_excelOptions->setVisible(isExcel());
    // With a path that cannot be opened, detectCsvDelimiterForCombo leaves the current delimiter
    // unchanged.
    if (isCsv() && !m_pathEdit->text().isEmpty())
        detectCsvDelimiterForCombo(m_delimiterCombo, m_pathEdit->text());
}

// ---------------------------------------------------------------------------------------------
// Sources and columns

void ImportWizard::loadTableColumns()
{
    // Without a bridge the target list stays empty but counts as loaded, so waiting callers run at
    // once.
    if (!m_bridge) {
        m_targetColumnsLoaded = true;
        return;
    }
    whenFinished(this, m_bridge->executeNativeQuery(describeTableStatement(m_db, m_table)),
                 [this](const QueryResult &result) {
                     m_targetColumns = targetColumnsFromDescribe(result);
                     // The error is kept for mapSourceColumns, which reports it and stays on
                     // Configuration.
                     m_targetColumnsError = result.error;
                     m_targetColumnsLoaded = true;
                     // exchange empties the member before the call, so each continuation runs at
                     // most once.
                     if (m_afterTargetColumns)
                         std::exchange(m_afterTargetColumns, nullptr)();
                 });
}

void ImportWizard::whenTargetColumnsLoaded(std::function<void()> continuation)
{
    // Only one continuation is held; a second call before the columns arrive replaces the first.
    if (m_targetColumnsLoaded)
        continuation();
    else
        m_afterTargetColumns = std::move(continuation);
}

// The columns of a CSV or JSON source, read in the background: a JSON file is read through
// to find every member name, which takes a while for a large one.
void ImportWizard::readSourceColumns(int generation)
{
    m_sourceColumns.clear();
    const QString path = m_pathEdit->text();
    const bool csv = isCsv();
    // The delimiter is read even for JSON, where the reader ignores it.
    const QChar delimiter = csvDelimiterFromComboIndex(m_delimiterCombo->currentIndex()).at(0);
    // The job captures copies of the path, format and delimiter, so it never reads widgets from
    // the background.
    JobHandle *job = JobRunner::instance()->start(
        u"Read Columns"_s,
        [path, csv, delimiter](JobContext &context) {
            return context.done().withReport(
                csv ? readCsvHeader(path, delimiter)
                    : readJsonHeader(path, [&context] { return context.isCancelled(); }));
        },
        this, JobRunner::Kind::Lookup);
    // m_columnsJob is a QPointer, so it becomes null once the handle is deleted, and Back checks
    // it before cancelling.
    m_columnsJob = job;
    connect(job, &JobHandle::finished, this, [this, job, generation](const JobOutcome &outcome) {
        job->deleteLater();
        // Back has set the buttons already, and a later Next waits for a read of its own.
        if (generation == m_stepGeneration)
            onSourceColumnsRead(outcome.reportAs<SourceColumnsResult>(), generation);
    });
}

void ImportWizard::onSourceColumnsRead(const SourceColumnsResult &columns, int generation)
{
    // A failed read keeps the dialog on Configuration with the reader's error.
    if (!columns.ok()) {
        stayOnStep();
        UserPrompts::instance().critical(this, u"Import Error"_s, columns.error);
        return;
    }
    m_sourceColumns = columns.names;
    mapSourceColumns(generation);
}

void ImportWizard::fetchExcelSheets(int generation)
{
    // The sheets and the interpreter are cleared first, so a failed listing leaves neither from an
    // earlier file.
    m_sheetCombo->clear();
    m_interpreter.clear();
    // This drops the connection made by an earlier request, so only the answer with the current
    // generation reaches the dialog and connections do not pile up with each Next.
    m_inspector->disconnect(this);
    connect(m_inspector, &ExcelSourceInspector::sheetsListed, this,
            [this, generation](const ExcelSheetListing &listing) {
                onSheetsListed(listing, generation);
            });
    m_inspector->listSheets(m_pathEdit->text());
}

void ImportWizard::onSheetsListed(const ExcelSheetListing &listing, int generation)
{
    if (generation != m_stepGeneration) {
        stayOnStep();
        return;
    }
    if (!listing.ok()) {
        stayOnStep();
        UserPrompts::instance().critical(this, u"Excel Error"_s, listing.error);
        return;
    }
    // The interpreter is reused by fetchExcelHeaders and copied into the import request.
    m_interpreter = listing.interpreter;
    m_sheetCombo->addItems(listing.sheets);
    advanceFrom(SelectSource);
}

void ImportWizard::fetchExcelHeaders(int generation)
{
    m_sourceColumns.clear();
    m_inspector->disconnect(this);
    connect(m_inspector, &ExcelSourceInspector::headersFetched, this,
            [this, generation](const ExcelHeaderListing &headers) {
                onHeadersFetched(headers, generation);
            });
    m_inspector->fetchHeaders(m_interpreter, m_pathEdit->text(), m_sheetCombo->currentText());
}

void ImportWizard::onHeadersFetched(const ExcelHeaderListing &headers, int generation)
{
    if (generation != m_stepGeneration) {
        stayOnStep();
        return;
    }
    if (!headers.ok()) {
        stayOnStep();
        // The inspector supplies both the title and the text of the message.
        UserPrompts::instance().critical(this, headers.errorTitle, headers.error);
        return;
    }
    m_sourceColumns = headers.names;
    mapSourceColumns(generation);
}

// Leaves "Configuration" for the mapping once the source's columns are known, as soon as the
// table's are; a source without columns, or a table whose columns could not be read, stays
// with the reason.
void ImportWizard::mapSourceColumns(int generation)
{
    if (m_sourceColumns.isEmpty()) {
        stayOnStep();
        UserPrompts::instance().critical(this, u"Import Error"_s,
                                         u"The source holds no column names to import."_s);
        return;
    }
    // The generation is checked again inside the continuation, because the table's columns may
    // arrive after Back has been pressed.
    whenTargetColumnsLoaded([this, generation] {
        if (generation != m_stepGeneration) {
            stayOnStep();
            return;
        }
        if (!m_targetColumnsError.isEmpty()) {
            UserPrompts::instance().warning(
                this, u"Error"_s, u"Failed to read the table's columns: "_s + m_targetColumnsError);
            stayOnStep();
            return;
        }
        setupMappingTable();
        advanceFrom(Configuration);
    });
}

void ImportWizard::setupMappingTable()
{
    m_mappingTable->setColumns(m_sourceColumns, m_targetColumns);
    // The boxes are new on each build, so the theme's combo style has to be applied to each of
    // them here.
    for (int row = 0; row < m_mappingTable->rowCount(); ++row)
        applyWizardComboStyle(m_mappingTable->comboAt(row));
}

void ImportWizard::clearMappingTable()
{
    m_mappingTable->clearMapping();
    m_sourceColumns.clear();
}

// ---------------------------------------------------------------------------------------------
// The import

void ImportWizard::onStartImport()
{
    m_mainButton->setEnabled(false);
    startSpinner();
    m_mainButton->setText(u" Importing...  "_s);
    m_backButton->setEnabled(false);
    m_log->append(u"Starting import process..."_s);
    startImport();
}

void ImportWizard::startImport()
{
    // For an empty mapping, the warning is shown and onBackClicked returns to Column Mapping; rows
    // are cleared only when leaving the mapping, so they are kept.
    const QMap<int, int> mapping = m_mappingTable->mapping();
    if (mapping.isEmpty()) {
        stopSpinner();
        UserPrompts::instance().warning(this, u"Error"_s, u"No columns mapped."_s);
        onBackClicked();
        return;
    }
    m_progressBar->setMaximum(100);
    m_log->append(u"Preparing data..."_s);

    ImportRequest request;
    // Without a bridge the request keeps a default profile.
    if (m_bridge)
        request.profile = m_bridge->connectionInfo();
    request.database = m_db;
    request.table = m_table;
    request.format = ImportFormat(m_formatCombo->currentIndex());
    request.path = m_pathEdit->text();
    // The delimiter is filled for every format; only CSV uses it.
    request.delimiter = csvDelimiterFromComboIndex(m_delimiterCombo->currentIndex()).at(0);
    // QMap iterates in key order, so the target columns follow table order: the mapping {0: 2, 3:
    // 0} gives targetNames [target 0, target 3] and sourcePositions [2, 0].
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        request.columns.targetNames.append(m_targetColumns.at(it.key()).name);
        request.columns.kinds.append(m_targetColumns.at(it.key()).kind());
        request.columns.sourcePositions.append(it.value());
    }
    // Every source name is passed, not only the mapped ones; sourcePositions index into this list.
    request.columns.sourceNames = m_sourceColumns;
    request.excel.interpreter = m_interpreter;
    request.excel.scriptPath = m_inspector->converter().scriptPath;
    request.excel.sheet = m_sheetCombo->currentText();

    m_importClock.start();
    // The request is captured by value, so the job owns its own copy.
    m_job = JobRunner::instance()->start(
        u"Import"_s, [request](JobContext &context) { return ::importJob(context, request); },
        this);
    connect(m_job, &JobHandle::progressChanged, this, [this](qint64 value, qint64 maximum) {
        // The job reports qint64, but QProgressBar takes int; a maximum of 5,000,000,000 is shown
        // as INT_MAX.
        m_progressBar->setRange(0, int(std::min<qint64>(maximum, INT_MAX)));
        m_progressBar->setValue(int(std::min<qint64>(value, INT_MAX)));
    });
    connect(m_job, &JobHandle::logged, this, [this](const QStringList &lines) {
        for (const QString &line : lines)
            m_log->append(line);
    });
    connect(m_job, &JobHandle::finished, this, &ImportWizard::onImportFinished);
    // The stop question follows this job; its messages are written to the log.
    m_stopQuestion->follow(m_job, [this](const QString &text) { m_log->append(text); });
}

void ImportWizard::onImportFinished(const JobOutcome &outcome)
{
    stopSpinner();
    // The bar is filled on every outcome, including cancellation and failure.
    m_progressBar->setValue(m_progressBar->maximum());
    // elapsed() is in milliseconds: 2500 becomes 2.5 seconds.
    m_log->append(importSummary(outcome, m_importClock.elapsed() / 1000.0));
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    m_mainButton->setText(u"Done"_s);
    m_mainButton->setIcon(QIcon(u":/icons/apply.svg"_s));
    m_mainButton->setLayoutDirection(Qt::RightToLeft);
    m_mainButton->setProperty(ImportWizardStyle::doneProperty, true);
    // Qt does not re-evaluate style sheet rules when a property changes, so the button is
    // re-polished to pick up the rule for the done property.
    m_mainButton->style()->unpolish(m_mainButton);
    m_mainButton->style()->polish(m_mainButton);
    m_mainButton->updateGeometry();
    m_mainButton->setEnabled(true);
    // With Cancel hidden and m_job set, closing the window goes through reject and ends Accepted.
    m_cancelButton->hide();
    connectMainButton(&ImportWizard::accept);
}

bool ImportWizard::isImporting() const
{
    // m_job is a QPointer, so a deleted handle counts as not importing.
    return m_job && m_job->isRunning();
}

// A running import is cancelled, not abandoned: the dialog stays until it has ended.
void ImportWizard::cancelImport()
{
    // Cancel is disabled so that repeated clicks do not cancel again; the dialog stays open until
    // the job reports finished.
    m_cancelButton->setEnabled(false);
    m_log->append(u"Cancelling..."_s);
    m_job->cancel();
}

void ImportWizard::onCancelClicked()
{
    if (isImporting())
        cancelImport();
    else
        reject();
}

void ImportWizard::reject()
{
    // Escape or the close button during an import asks through the stop question instead of
    // closing.
    if (isImporting()) {
        m_stopQuestion->ask(m_job);
        return;
    }
    // Once an import has run, closing the dialog means what Done means: the caller reads the
    // table again.
    if (m_job)
        accept();
    else
        QDialog::reject();
}

void ImportWizard::startSpinner()
{
    m_spinner->start();
}

void ImportWizard::stopSpinner()
{
    m_spinner->stop();
}
