#include "QueryWidget.h"

#include "QueryExecution.h"
#include "QueryPickers.h"
#include "QueryResultModel.h"
#include "QueryResultText.h"
#include "QueryTextStatements.h"
#include "QueryWidgetStyle.h"
#include "SqlCodeEditor.h"

#include "AppTheme.h"
#include "DatabaseBridge.h"
#include "SaveFileCommit.h"
#include "ThemeManager.h"
#include "UserPrompts.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString timeFormat = u"yyyy-MM-dd hh:mm:ss"_s;
const QStringList messageColumns = {u"Query"_s, u"Message"_s, u"Query Time"_s, u"Fetch Time"_s};

// The file's error, or nothing when the whole text reached the disk.
QString writeTextFile(const QString &path, const QString &text)
{
    return saveWholeFile(path, text.toUtf8()).error;
}

QTreeWidget *createMessageList()
{
    auto *tree = new QTreeWidget;
    tree->setHeaderLabels(messageColumns);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setAlternatingRowColors(false);
    return tree;
}

QToolButton *createTopButton(const QString &text)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextBesideIcon);
    button->setFixedHeight(26);
    return button;
}

QToolButton *createPageButton()
{
    auto *button = new QToolButton;
    button->setObjectName(u"pageButton"_s);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QComboBox *createPicker(QObject *filter)
{
    auto *picker = new QComboBox;
    picker->setObjectName(u"queryPicker"_s);
    picker->setFixedSize(160, 26);
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picker->setEditable(true);
    picker->lineEdit()->setReadOnly(true);
    picker->lineEdit()->installEventFilter(filter);
    picker->setIconSize(QSize(12, 12));
    return picker;
}

// Restyles the stop button for a phase of a run; the tab's sheet styles each phase.
void setRunPhase(QToolButton *button, QLatin1StringView phase)
{
    button->setProperty(QueryWidgetStyle::runPhaseProperty, phase);
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->updateGeometry();
    button->update();
}

// A row of the Message or Summary list: "Query", "Message", "Query Time", "Fetch Time".
void addLogRow(QTreeWidget *tree, const QStringList &columns, bool isError)
{
    auto *item = new QTreeWidgetItem(tree, columns);
    item->setForeground(
        1, QColor(QLatin1StringView(isError ? AppTheme::dangerLight : AppTheme::successLight)));
    // The column is narrower than what a text of several statements has to say.
    item->setToolTip(1, columns.value(1));
}

QString secondsText(const QElapsedTimer &timer)
{
    return u"%1s"_s.arg(timer.elapsed() / 1000.0, 0, 'f', 3);
}

void addToCounter(QLabel *counter, qint64 added)
{
    counter->setText(QString::number(counter->text().toLongLong() + added));
}

} // namespace

QueryWidget::QueryWidget(DatabaseBridge *bridge, const QString &connectionName,
                         const QMap<QString, DatabaseBridge *> &connections, const QString &db,
                         const QList<QString> &databases, QWidget *parent)
    : QWidget(parent)
{
    execution = new QueryExecution(this);
    execution->setBridge(bridge);
    execution->setDatabase(db);
    connect(execution, &QueryExecution::statementFinished, this, &QueryWidget::onStatementFinished);
    connect(execution, &QueryExecution::countFinished, this, [this](qint64 rows) {
        paging.totalRows = rows;
        updatePaginationUI();
    });
    connect(execution, &QueryExecution::countingChanged, this, &QueryWidget::onCountingChanged);
    connect(execution, &QueryExecution::busyChanged, this, &QueryWidget::showRunningWork);
    connect(execution, &QueryExecution::busyChanged, this, &QueryWidget::statementRunningChanged);

    setupUi();
    pickers = new QueryPickers(connectionCombo, databaseCombo, editor, bridge, connections,
                               connectionName, db, databases, this);
    connect(pickers, &QueryPickers::targetChanged, this, [this] {
        execution->setBridge(pickers->bridge());
        execution->setDatabase(pickers->database());
    });
    connect(editor, &SqlCodeEditor::completionInserted, pickers, &QueryPickers::completionInserted);
    connect(
        pickers, &QueryPickers::listingFailed, this,
        [this](const QString &what, const QString &error) { addMessageRow(what, error, true); });
    auto *runShortcut = new QShortcut(QKeySequence(u"Ctrl+Return"_s), this);
    runShortcut->setContext(Qt::WindowShortcut);
    // The shortcut reaches the tab before the completion list sees the keys, so the list would
    // stay open over the editor and take the next Return.
    connect(runShortcut, &QShortcut::activated, this, [this] {
        if (QCompleter *completer = editor->completer())
            completer->popup()->hide();
        runQuery();
    });
    auto *saveShortcut = new QShortcut(QKeySequence(u"Ctrl+S"_s), this);
    saveShortcut->setContext(Qt::WindowShortcut);
    connect(saveShortcut, &QShortcut::activated, this, &QueryWidget::saveQuery);
    executionTimer = new QTimer(this);
    connect(executionTimer, &QTimer::timeout, this, &QueryWidget::updateExecutionTime);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &QueryWidget::reloadTheme);
    pickers->loadConnections();
}

QueryWidget::~QueryWidget() = default;

// ---------------------------------------------------------------------------------------------
// Widgets and look

void QueryWidget::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTopBar());

    auto *splitter = new QSplitter(Qt::Vertical);
    auto *editorPane = new QWidget;
    auto *editorLayout = new QVBoxLayout(editorPane);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editor = new SqlCodeEditor;
    editorLayout->addWidget(editor);
    connect(editor, &QPlainTextEdit::textChanged, this, &QueryWidget::onTextChanged);
    splitter->addWidget(editorPane);
    splitter->addWidget(createResultTabs());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    layout->addWidget(createPagingBar());

    setStyleSheet(QueryWidgetStyle::sheet(false));
    applyStyles();
    updatePaginationUI();
}

QWidget *QueryWidget::createTopBar()
{
    topBar = new QWidget;
    topBar->setObjectName(u"queryTopBar"_s);
    topBar->setFixedHeight(32);
    auto *layout = new QHBoxLayout(topBar);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(8);
    connectionCombo = createPicker(this);
    databaseCombo = createPicker(this);
    runButton = createTopButton(u" Run"_s);
    runButton->setObjectName(u"runButton"_s);
    connect(connectionCombo, &QComboBox::activated, this, &QueryWidget::onConnectionChanged);
    connect(databaseCombo, &QComboBox::activated, this, &QueryWidget::onDatabaseChanged);
    connect(runButton, &QToolButton::clicked, this, &QueryWidget::runQuery);
    stopButton = createTopButton(QString());
    stopButton->setObjectName(u"stopButton"_s);
    stopButton->setProperty(QueryWidgetStyle::runPhaseProperty, u"idle"_s);
    stopButton->setEnabled(false);
    connect(stopButton, &QToolButton::clicked, this, &QueryWidget::stopStatement);
    explainButton = createTopButton(u" Explain"_s);
    explainButton->setObjectName(u"explainButton"_s);
    connect(explainButton, &QToolButton::clicked, this, &QueryWidget::onExplainClicked);
    for (QWidget *widget : std::initializer_list<QWidget *>{connectionCombo, databaseCombo,
                                                            runButton, stopButton, explainButton})
        layout->addWidget(widget);
    layout->addStretch();
    return topBar;
}

QWidget *QueryWidget::createResultTabs()
{
    resultTabs = new QTabWidget;
    resultTabs->setObjectName(u"resultTabs"_s);
    resultTabs->setDocumentMode(true);
    resultTabs->tabBar()->setDrawBase(false); // the style's base line is white in the dark theme
    resultView = new QTableView;
    resultView->setObjectName(u"resultView"_s);
    resultView->setAlternatingRowColors(false);
    resultView->setShowGrid(true);
    resultView->verticalHeader()->hide();
    resultView->installEventFilter(this);
    resultTabs->addTab(resultView, u"Results"_s);
    messageTree = createMessageList();
    messageTree->setObjectName(u"messageTree"_s);
    for (int column = 0; column < 4; ++column)
        messageTree->setColumnWidth(column, QList<int>{400, 300, 80, 80}.at(column));
    resultTabs->addTab(messageTree, u"Message"_s);
    resultTabs->addTab(createSummaryPage(), u"Summary"_s);
    resultTabs->hide();
    return resultTabs;
}

QWidget *QueryWidget::createSummaryPage()
{
    summaryPage = new QWidget;
    summaryPage->setObjectName(u"summaryPage"_s);
    auto *layout = new QVBoxLayout(summaryPage);
    layout->setContentsMargins(15, 15, 15, 0);
    layout->setSpacing(15);
    auto *grid = new QWidget;
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(40);
    gridLayout->setVerticalSpacing(5);
    gridLayout->setColumnStretch(4, 1);
    const auto addPair = [&](int row, int column, const QString &key, const QString &value) {
        auto *keyLabel = new QLabel(key);
        keyLabel->setObjectName(u"summaryKey"_s);
        auto *valueLabel = new QLabel(value);
        valueLabel->setObjectName(u"summaryValue"_s);
        gridLayout->addWidget(keyLabel, row, column);
        gridLayout->addWidget(valueLabel, row, column + 1);
        return valueLabel;
    };
    processedQueryValue = addPair(0, 0, u"Processed Query:"_s, u"0"_s);
    startTimeValue = addPair(0, 2, u"Start Time:"_s, u"-"_s);
    successValue = addPair(1, 0, u"Success:"_s, u"0"_s);
    endTimeValue = addPair(1, 2, u"End Time:"_s, u"-"_s);
    errorValue = addPair(2, 0, u"Error:"_s, u"0"_s);
    elapsedTimeValue = addPair(2, 2, u"Elapsed Time:"_s, u"-"_s);
    layout->addWidget(grid);
    summaryTree = createMessageList();
    summaryTree->setObjectName(u"summaryTree"_s);
    summaryTree->setColumnWidth(0, 400);
    layout->addWidget(summaryTree);
    return summaryPage;
}

QWidget *QueryWidget::createPagingBar()
{
    pagingBar = new QWidget;
    pagingBar->setObjectName(u"pagingBar"_s);
    pagingBar->setFixedHeight(28);
    auto *layout = new QHBoxLayout(pagingBar);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    exportButton = new QToolButton;
    exportButton->setObjectName(u"exportButton"_s);
    exportButton->setText(u" Export Wizard"_s);
    exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportButton->setCursor(Qt::PointingHandCursor);
    connect(exportButton, &QToolButton::clicked, this, &QueryWidget::onExportClicked);
    layout->addWidget(exportButton);
    timeLabel = new QLabel;
    timeLabel->setObjectName(u"timeLabel"_s);
    layout->addWidget(timeLabel);
    layout->addStretch();

    firstPageButton = createPageButton();
    prevPageButton = createPageButton();
    pageLabel = new QLabel(u"Page 1"_s);
    pageLabel->setObjectName(u"pageLabel"_s);
    nextPageButton = createPageButton();
    lastPageButton = createPageButton();
    lastPageButton->setEnabled(false);
    connect(firstPageButton, &QToolButton::clicked, this,
            [this] { goToPage(&QueryPaging::goFirst); });
    connect(prevPageButton, &QToolButton::clicked, this,
            [this] { goToPage(&QueryPaging::goPrevious); });
    connect(nextPageButton, &QToolButton::clicked, this,
            [this] { goToPage(&QueryPaging::goNext); });
    connect(lastPageButton, &QToolButton::clicked, this,
            [this] { goToPage(&QueryPaging::goLast); });
    for (QWidget *widget : std::initializer_list<QWidget *>{
             firstPageButton, prevPageButton, pageLabel, nextPageButton, lastPageButton})
        layout->addWidget(widget);

    limitLabel = new QLabel(u"Limit:"_s);
    limitLabel->setObjectName(u"limitLabel"_s);
    layout->addWidget(limitLabel);
    limitCombo = new QComboBox;
    limitCombo->setObjectName(u"limitCombo"_s);
    limitCombo->addItems({u"100"_s, u"500"_s, u"1000"_s, u"5000"_s});
    limitCombo->setCurrentText(QString::number(paging.pageSize));
    limitCombo->setFixedWidth(60);
    limitCombo->setCursor(Qt::PointingHandCursor);
    connect(limitCombo, &QComboBox::currentTextChanged, this, &QueryWidget::onPageSizeChanged);
    layout->addWidget(limitCombo);
    return pagingBar;
}

void QueryWidget::applyStyles()
{
    // The glyphs of one colour follow the theme; the coloured ones keep their colours.
    using AppTheme::coloredIcon;
    using AppTheme::themedIcon;
    runButton->setIcon(coloredIcon(u":/icons/run.svg"_s, 16));
    stopButton->setIcon(coloredIcon(u":/icons/stop_red.svg"_s, 16));
    explainButton->setIcon(coloredIcon(u":/icons/explain.svg"_s, 16));
    exportButton->setIcon(themedIcon(u":/icons/export_dark.svg"_s, 16));
    firstPageButton->setIcon(themedIcon(u":/icons/first.svg"_s, 16));
    prevPageButton->setIcon(themedIcon(u":/icons/chevron_left_dark.svg"_s, 16));
    nextPageButton->setIcon(themedIcon(u":/icons/chevron_right_dark.svg"_s, 16));
    lastPageButton->setIcon(themedIcon(u":/icons/last.svg"_s, 16));
}

void QueryWidget::reloadTheme()
{
    // A tab paints its own background only from its first theme switch on.
    setStyleSheet(QueryWidgetStyle::sheet(true));
    applyStyles();
    editor->setStyleSheet(SqlCodeEditor::themeStyleSheet());
}

bool QueryWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == resultView && type == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copyCurrentCell();
        return true;
    }
    // A click on a picker's text opens its list. The list opens when the button comes up: opened
    // on the press, it would take the release of the same click as a click outside it and close
    // again.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::MouseButtonRelease) {
        for (QComboBox *picker : {connectionCombo, databaseCombo}) {
            if (picker && watched == picker->lineEdit()) {
                if (type == QEvent::MouseButtonRelease)
                    picker->showPopup();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Text and saving

void QueryWidget::setTabName(const QString &title)
{
    execution->setTabName(title);
}

void QueryWidget::setHeir(ClosedTabStatements *heir)
{
    execution->setHeir(heir);
}

QString QueryWidget::getQueryText() const
{
    return editor->toPlainText();
}

void QueryWidget::setQueryText(const QString &text)
{
    editor->setPlainText(text);
    unsavedChanges = false;
    emit modificationChanged(false);
}

bool QueryWidget::hasUnsavedChanges() const
{
    return unsavedChanges;
}

void QueryWidget::onTextChanged()
{
    if (unsavedChanges)
        return;
    unsavedChanges = true;
    emit modificationChanged(true);
}

void QueryWidget::saveQuery()
{
    const QString path = UserPrompts::instance().getSaveFileName(
        this, u"Save Query"_s, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        u"SQL Files (*.sql);;All Files (*)"_s);
    if (path.isEmpty())
        return;
    const QString error = writeTextFile(path, getQueryText());
    if (!error.isEmpty()) {
        UserPrompts::instance().critical(this, u"Error"_s, u"Could not save file: "_s + error);
        return;
    }
    unsavedChanges = false;
    emit modificationChanged(false);
    showStatusMessage(u"Query saved to "_s + path);
}

void QueryWidget::showStatusMessage(const QString &message)
{
    if (auto *window = qobject_cast<QMainWindow *>(this->window()))
        window->statusBar()->showMessage(message);
}

// ---------------------------------------------------------------------------------------------
// Pickers

void QueryWidget::dropConnection(const DatabaseBridge *bridge)
{
    withholdWorkOn(bridge);
    execution->stopOn(bridge);
    pickers->dropConnection(bridge);
    updatePaginationUI();
}

void QueryWidget::withholdWorkOn(const DatabaseBridge *bridge)
{
    pickers->withdrawOn(bridge);
    execution->withholdOn(bridge);
}

bool QueryWidget::isStatementRunningOn(const DatabaseBridge *bridge) const
{
    return execution->isBusyOn(bridge);
}

void QueryWidget::onConnectionChanged(int)
{
    pickers->connectionChosen();
}

void QueryWidget::onDatabaseChanged(int)
{
    pickers->databaseChosen();
}

// ---------------------------------------------------------------------------------------------
// Execution and paging

QString QueryWidget::statementText() const
{
    const QTextCursor cursor = editor->textCursor();
    if (!cursor.hasSelection())
        return editor->toPlainText();
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

void QueryWidget::runQuery()
{
    QString text = statementText().trimmed();
    if (text.isEmpty())
        return;
    if (text.endsWith(u';'))
        text.chop(1);
    currentQuery = text;
    // How the statement is paged depends on how the session reads it: known once it is back.
    statement = QueryStatement();
    statementRead = false;
    paging.currentPage = 1;
    paging.totalRows = -1;
    paging.count = QueryPaging::Count::None;
    resetSummary();
    if (resultTabs->isHidden())
        resultTabs->show();
    execution->beginRun();
    executePagedQuery();
}

// The first page of a run goes with the text, for the session to read it; later pages are
// built here from that reading.
void QueryWidget::executePagedQuery()
{
    setRunPhase(stopButton, QLatin1StringView("running"));
    startStatementClock();
    if (statementRead) {
        pending = Pending::Page;
        execution->runStatement(applyPagination(currentQuery));
        return;
    }
    pending = Pending::Run;
    runPageSize = paging.pageSize;
    execution->runText(currentQuery, paging.offset(), paging.pageSize);
}

QString QueryWidget::applyPagination(const QString &query) const
{
    const QueryStatement pageOf =
        query == currentQuery ? statement : QueryStatement(query, statement.quoting());
    return pageOf.pageText(paging.offset(), paging.pageSize);
}

void QueryWidget::startStatementClock()
{
    elapsedTimer.start();
    executionTimer->start(50);
}

void QueryWidget::stopStatementClock()
{
    executionTimer->stop();
    updateExecutionTime();
}

void QueryWidget::updateExecutionTime()
{
    if (elapsedTimer.isValid())
        timeLabel->setText(u"Time: %1s"_s.arg(elapsedTimer.elapsed() / 1000.0, 0, 'f', 3));
}

void QueryWidget::onStatementFinished(const QString &sql, const QueryResult &result, bool stopped,
                                      SqlQuoting quoting)
{
    stopStatementClock();
    if (pending == Pending::Explain) {
        applyExplainResult(sql, result, stopped, quoting);
        return;
    }
    if (pending == Pending::Run)
        readStatement(quoting);
    applyPageResult(sql, result, stopped);
    // A page size chosen while the run's text was being read applies now.
    if (pending == Pending::Run && statement.isPaged() && result.error.isEmpty() &&
        runPageSize != paging.pageSize)
        executePagedQuery();
}

void QueryWidget::readStatement(SqlQuoting quoting)
{
    statement = QueryStatement(currentQuery, quoting);
    statementRead = true;
}

void QueryWidget::applyPageResult(const QString &sql, const QueryResult &result, bool stopped)
{
    const SqlQuoting quoting = statement.quoting();
    setRunPhase(stopButton, QLatin1StringView("finished"));
    endTimeValue->setText(QDateTime::currentDateTime().toString(timeFormat));
    elapsedTimeValue->setText(secondsText(elapsedTimer));
    // The counters count the statements of the text, so those that ran before a failing one
    // are not reported as if nothing had happened; nor as done when the failure ended the
    // transaction they ran in.
    const bool failed = !result.error.isEmpty();
    const QueryTextOutcome outcome = readTextOutcome(sql, result, quoting);
    const qint64 ran = failed ? outcome.ran : qMax<qint64>(1, outcome.ran);
    addToCounter(processedQueryValue, ran + (failed ? 1 : 0));
    addToCounter(successValue, failed ? outcome.kept() : ran);
    if (failed) {
        if (pending == Pending::Page)
            returnToShownPage();
        addToCounter(errorValue, 1);
        addMessageRow(sql, queryErrorMessage(sql, result, u" ", quoting), true);
        resultTabs->setCurrentIndex(1);
        updatePaginationUI();
        if (!stopped)
            UserPrompts::instance().critical(this, u"Query Error"_s,
                                             queryErrorMessage(sql, result, u"\n", quoting));
        return;
    }
    showResult(result);
    shownPage = {paging.currentPage, pending == Pending::Run ? runPageSize : paging.pageSize};
    resultTabs->setCurrentIndex(result.columns.isEmpty() ? 1 : 0);
    // A Stop that the server never acted on stopped nothing: the text ran, and the tab says so.
    const QString message = queryResultMessage(result);
    addMessageRow(sql, stopped ? joinSentences(message, stopCameTooLate(ran)) : message, false);
    // A USE typed by the user moves the tab to that database, where its next statements run.
    const QString used = statement.usedDatabase();
    if (!used.isEmpty() && sql == currentQuery)
        pickers->useDatabase(used);
    // Only the run's first page tells whether its total needs the count, which runs the query
    // a second time: a page that is not full holds every row, and nothing is sent after it.
    const bool firstPage = pending == Pending::Run && statement.isPaged();
    const bool totalShown = firstPage && paging.takeFirstPage(result.rows.size(), runPageSize);
    updatePaginationUI();
    if (firstPage && !totalShown && statement.isCountable())
        execution->runCount(statement.countText());
}

// A page that did not come (refused, failed or stopped) leaves the pager where the grid is, so
// that the next move starts from the rows the user sees.
void QueryWidget::returnToShownPage()
{
    paging.currentPage = shownPage.page;
    if (paging.pageSize == shownPage.size)
        return;
    paging.pageSize = shownPage.size;
    const QSignalBlocker blocker(limitCombo);
    limitCombo->setCurrentText(QString::number(shownPage.size));
}

void QueryWidget::applyExplainResult(const QString &sql, const QueryResult &result, bool stopped,
                                     SqlQuoting quoting)
{
    if (!result.error.isEmpty()) {
        if (stopped)
            showStoppedExplain(sql, queryErrorMessage(sql, result, u" ", quoting));
        else
            UserPrompts::instance().critical(this, u"Explain Error"_s,
                                             queryErrorMessage(sql, result, u"\n", quoting));
        return;
    }
    execution->beginRun(); // the count of the statement the plan replaces no longer applies
    showResult(result);
    if (resultTabs->isHidden())
        resultTabs->show();
    resultTabs->setCurrentIndex(0);
    paging.totalRows = -1;
    paging.count = QueryPaging::Count::None;
    paging.currentPage = 1;
    currentQuery.clear();
    statement = QueryStatement();
    updatePaginationUI();
    pageLabel->setText(u"Explain Result"_s);
}

void QueryWidget::onExplainClicked()
{
    const QString text = statementText().trimmed();
    if (text.isEmpty())
        return;
    // A text that every sql_mode reads alike is judged here and now; any other once the
    // session has said how it reads quotes, before anything is sent.
    if (!SqlQuoting::mayDiffer(text)) {
        if (const qsizetype statements = queryTextStatements(text).size(); statements > 1) {
            UserPrompts::instance().critical(this, u"Explain Error"_s, explainRefusal(statements));
            return;
        }
    }
    pending = Pending::Explain;
    endCount();
    startStatementClock();
    execution->explain(text);
}

void QueryWidget::resetSummary()
{
    processedQueryValue->setText(u"0"_s);
    successValue->setText(u"0"_s);
    errorValue->setText(u"0"_s);
    startTimeValue->setText(QDateTime::currentDateTime().toString(timeFormat));
    endTimeValue->setText(u"-"_s);
    elapsedTimeValue->setText(u"-"_s);
    messageTree->clear();
    summaryTree->clear();
}

void QueryWidget::addMessageRow(const QString &sql, const QString &message, bool isError)
{
    for (QTreeWidget *tree : {messageTree, summaryTree})
        addLogRow(tree, {sql, message, elapsedTimeValue->text(), u"0.000s"_s}, isError);
}

// A plan that Stop withdrew or ended says so where a stopped page does, though a plan counts
// for nothing in the Summary.
void QueryWidget::showStoppedExplain(const QString &sql, const QString &message)
{
    addLogRow(messageTree, {sql, message, secondsText(elapsedTimer), u"0.000s"_s}, true);
    if (resultTabs->isHidden())
        resultTabs->show();
    resultTabs->setCurrentIndex(1);
}

// The view's own copy takes the shown text, which for NULL is the marker; the data grid copies
// NULL as an empty cell, and so does this one.
void QueryWidget::copyCurrentCell()
{
    const QModelIndex current = resultView->currentIndex();
    if (current.isValid())
        QGuiApplication::clipboard()->setText(current.data(Qt::EditRole).toString());
}

void QueryWidget::showResult(const QueryResult &result)
{
    QAbstractItemModel *previousModel = resultView->model();
    QItemSelectionModel *previousSelection = resultView->selectionModel();
    resultView->setModel(new QueryResultModel(result, resultView));
    delete previousSelection;
    delete previousModel;
}

void QueryWidget::updatePaginationUI()
{
    const QueryPagingControls controls = queryPagingControls(paging, statement);
    firstPageButton->setEnabled(controls.first);
    prevPageButton->setEnabled(controls.previous);
    nextPageButton->setEnabled(controls.next);
    lastPageButton->setEnabled(controls.last);
    limitCombo->setEnabled(controls.pageSize);
    pageLabel->setText(controls.label);
}

// The page actions only ever page through a paged SELECT; any other statement is never sent
// again from here.
void QueryWidget::goToPage(bool (QueryPaging::*move)())
{
    if (statement.isPaged() && (paging.*move)()) {
        endCount();
        executePagedQuery();
    }
}

void QueryWidget::onPageSizeChanged(const QString &text)
{
    paging.pageSize = text.toInt();
    paging.currentPage = 1;
    if (statement.isPaged()) {
        endCount();
        executePagedQuery();
    } else {
        updatePaginationUI();
    }
}

bool QueryWidget::isStatementRunning() const
{
    return execution->isBusy();
}

void QueryWidget::stopStatement()
{
    endCount();
    execution->stop();
    updatePaginationUI();
}

void QueryWidget::withholdWork()
{
    pickers->withdraw();
    execution->withhold();
}

void QueryWidget::holdWork()
{
    pickers->hold();
    execution->hold();
}

void QueryWidget::releaseWork()
{
    pickers->release();
    execution->release();
}

// An answer that comes in while the tab goes (its list of databases, a page) may still ask for
// more: that is withheld too.
void QueryWidget::endWork()
{
    pickers->withdrawForGood();
    execution->withholdForGood();
    stopStatement();
}

// The count holds the tab's session, where the tab's next page or plan would wait behind it for
// as long as it runs: it ends first, and the total stays unknown.
void QueryWidget::endCount()
{
    if (!execution->isCounting())
        return;
    paging.count = QueryPaging::Count::Stopped;
    execution->stopCount();
}

// Stop stays on while the tab's statement or the count of its rows runs.
void QueryWidget::showRunningWork()
{
    stopButton->setEnabled(execution->isBusy() || execution->isCounting());
}

// The count of a run's rows is work of the tab as its statements are: the footer says it runs,
// and Stop ends it. A count that Stop ended leaves the total unknown, as the footer says.
void QueryWidget::onCountingChanged(bool counting)
{
    if (counting) {
        paging.count = QueryPaging::Count::Running;
        setRunPhase(stopButton, QLatin1StringView("running"));
    } else {
        if (paging.count == QueryPaging::Count::Running)
            paging.count = QueryPaging::Count::None;
        // A plan does not turn Stop red while it runs; only a page still on its way keeps it so.
        if (!execution->isBusy() || pending == Pending::Explain)
            setRunPhase(stopButton, QLatin1StringView("finished"));
    }
    showRunningWork();
    updatePaginationUI();
}

void QueryWidget::onExportClicked()
{
    QString exported = currentQuery.trimmed();
    const QAbstractItemModel *grid = resultView->model();
    if (exported.isEmpty() && (!grid || grid->rowCount() == 0)) {
        UserPrompts::instance().warning(this, u"Export Wizard"_s, u"No query to export."_s);
        return;
    }
    if (exported.isEmpty())
        exported = editor->toPlainText().trimmed();
    if (exported.isEmpty() || !pickers->bridge())
        return;
    // Sent as written, the statement's rows were cut by the session's sql_select_limit; a page
    // or a LIMIT of its own was not.
    const bool rowLimit = QueryStatement(exported, statement.quoting()).isCutBySelectLimit();
    emit exportRequested(pickers->bridge(), pickers->database(), exported, execution->heldSession(),
                         rowLimit, execution->runSeeds());
}
