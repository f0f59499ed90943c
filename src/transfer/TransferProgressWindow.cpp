/*
 * Runs the shared frame of a transfer window: it builds the layout, applies a themed sheet again
 * on every theme reload, and tracks one job between startClock() and stopClock(). While m_running
 * is set, the Close button cancels the job, and the close control and Escape go to JobStopQuestion
 * instead of closing. A 50 ms timer rewrites the last value label with the elapsed time.
 * showProgress scales large amounts to fit the int bar and sets the title's percentage. Subclasses
 * call startClock() when their job starts and stopClock() when it ends.
 */
#include "TransferProgressWindow.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "JobHandle.h"
#include "JobStopQuestion.h"
#include "StyleRules.h"
#include "ThemeManager.h"
#include "TransferLog.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimerIntervalMs = 50;

const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");

// Rules for the window as a whole, plus the shared button rules with a chevron image on any button
// that has a menu, as "Open..." does.
void addPanelRules(StyleRules &sheet)
{
    using namespace AppTheme;
    sheet.rule(u"QDialog"_s)
        .set(backgroundColor, bgSurface)
        .set(color, textPrimary)
        .setText(u"font-family: 'Segoe UI', sans-serif;"_s);
    sheet.rule(u"QLabel"_s).setText(u"font-size: 12px;"_s).set(color, textSecondary);
    sheet.rule(u"QCheckBox"_s).setText(u"font-size: 12px;"_s).set(color, textPrimary);
    sheet.rule(u"QTextEdit"_s)
        .set(backgroundColor, bgBase)
        .set(color, textPrimary)
        .set(QLatin1StringView("border"), solidBorder(bgControl))
        .setText(u"font-family: Consolas, monospace; font-size: 11px;"_s);
    addButtonRules(
        sheet, {.normal = {.background = bgControl,
                           .color = textPrimary,
                           .border = solidBorder(borderLight),
                           .padding = u"5px 15px"_s,
                           .radius = 3,
                           .minWidth = 70},
                .hover = {.background = bgHover, .border = solidBorder(borderLight)},
                .focus = {.border = solidBorder(borderLight), .more = u"outline: none;"_s},
                .disabled = {.background = bgSurface, .color = textDisabled},
                .menuIndicator =
                    u"image: url(%1); width: 8px; height: 8px; subcontrol-origin: padding; "
                    "subcontrol-position: center right; right: 8px;"_s.arg(menuChevronResource())});
}

// The progress bar as the dialog draws it, then, for a window that draws its own, the bar's own
// rules over it.
void addBarRules(StyleRules &sheet, bool dialogDrawsBar)
{
    using namespace AppTheme;
    sheet.rule(u"QProgressBar"_s)
        .set(QLatin1StringView("border"), solidBorder(bgControl))
        .set(backgroundColor, bgBase)
        .setPixels(QLatin1StringView("height"), dialogDrawsBar ? 18 : 16)
        .set(color, textPrimary)
        .setText(u"text-align: center;"_s);
    sheet.rule(u"QProgressBar::chunk"_s)
        .set(backgroundColor, colorText(dialogDrawsBar ? success : accent));
    if (dialogDrawsBar)
        return;
    // Only Own windows get this id rule. It outweighs the plain QProgressBar rules, so the named
    // bar takes the panel background and a green chunk over the accent one set above.
    sheet.rule(u"QProgressBar#transferProgress"_s)
        .set(QLatin1StringView("border"), solidBorder(borderLight))
        .set(QLatin1StringView("background"), bgPanel)
        .setText(u"height: 18px;"_s)
        .set(color, textPrimary);
    sheet.rule(u"QProgressBar#transferProgress::chunk"_s).set(backgroundColor, colorText(success));
}

// The window's one sheet; the value beside each caption is a "transferValue" label.
QString windowStyle(bool dialogDrawsBar)
{
    StyleRules sheet;
    addPanelRules(sheet);
    addBarRules(sheet, dialogDrawsBar);
    sheet.rule(u"QLabel#transferValue"_s)
        .set(color, AppTheme::textPrimary)
        .setText(u"font-weight: bold;"_s);
    return sheet.text();
}

QString twoDigits(qint64 value)
{
    // Pads to width 2 with '0' in base 10, so 7 becomes "07" and 123 stays "123".
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

TransferProgressWindow::TransferProgressWindow(const QString &jobName,
                                               const QList<QString> &captions,
                                               const QList<QString> &values, BarStyle barStyle,
                                               QWidget *parent)
    : QDialog(parent)
    , m_jobName(jobName)
    , m_barStyle(barStyle)
    , m_stopQuestion(new JobStopQuestion(this, this, [this] { cancelJob(); }))
{
    setWindowTitle(u"0% - "_s + jobName);
    resize(650, 500);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setupUI(captions, values);
    // The theme is bound before the first applyTheme(), so the window gets a sheet now and a fresh
    // one on each reload.
    ThemeManager::bindThemeReload(this, [this] { applyTheme(); });
    applyTheme();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &TransferProgressWindow::updateTimer);
}

void TransferProgressWindow::setupUI(const QList<QString> &captions, const QList<QString> &values)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(15, 15, 15, 15);
    m_layout->setSpacing(10);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(5);
    grid->setColumnStretch(1, 1);
    for (qsizetype row = 0; row < captions.size(); ++row) {
        grid->addWidget(new QLabel(captions[row], this), int(row), 0);
        // values.value(row) gives an empty string when `values` is shorter than `captions`.
        auto *value = new QLabel(values.value(row), this);
        // Names and paths from outside are shown as they are, never as markup.
        value->setTextFormat(Qt::PlainText);
        value->setObjectName(u"transferValue"_s);
        grid->addWidget(value, int(row), 1);
        m_values.append(value);
    }
    m_layout->addLayout(grid);

    m_log = new TransferLog(this);
    m_layout->addWidget(m_log);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"transferProgress"_s);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_layout->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    m_openButton = new QPushButton(u"Open..."_s, this);
    m_openButton->setObjectName(u"openButton"_s);
    auto *menu = new QMenu(this);
    // The actions read m_filePath when they are triggered, so setFilePath() may be called at any
    // time before "Open..." is enabled.
    menu->addAction(u"Open File"_s, this,
                    [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_filePath)); });
    menu->addAction(u"Open Folder"_s, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_filePath).absolutePath()));
    });
    m_openButton->setMenu(menu);
    m_openButton->setEnabled(false);
    buttons->addWidget(m_openButton);
    buttons->addStretch();
    m_closeButton = new QPushButton(u"Close"_s, this);
    m_closeButton->setObjectName(u"closeButton"_s);
    connect(m_closeButton, &QPushButton::clicked, this, &TransferProgressWindow::onCloseClicked);
    buttons->addWidget(m_closeButton);
    m_layout->addLayout(buttons);
}

void TransferProgressWindow::applyTheme()
{
    setStyleSheet(windowStyle(m_barStyle == BarStyle::Dialog));
}

void TransferProgressWindow::appendLog(const QString &line)
{
    m_log->appendLine(line);
}

bool TransferProgressWindow::isRunning() const
{
    return m_running;
}

void TransferProgressWindow::updateTimer()
{
    const qint64 elapsed = elapsedMs();
    // m_values.last() needs at least one caption row. At 754,321 ms this shows 12:34.32, and
    // minutes wrap to 00 after an hour.
    m_values.last()->setText(u"%1:%2.%3"_s.arg(twoDigits((elapsed / 60000) % 60),
                                               twoDigits((elapsed / 1000) % 60),
                                               twoDigits((elapsed / 10) % 100)));
}

void TransferProgressWindow::setFilePath(const QString &path)
{
    m_filePath = path;
}

void TransferProgressWindow::setPercent(double percent)
{
    // NaN and infinity show 0. Finite values truncate towards zero, so 99.9 shows 99.
    const qint64 shown = std::isfinite(percent) ? qint64(percent) : 0;
    setWindowTitle(u"%1% - %2"_s.arg(shown).arg(m_jobName));
}

void TransferProgressWindow::showProgress(qint64 value, qint64 maximum)
{
    // The bar counts in int: larger amounts are shown in thousands.
    const qint64 scale = maximum > std::numeric_limits<int>::max() ? 1000 : 1;
    m_progress->setRange(0, int(maximum / scale));
    m_progress->setValue(int(qMin(value, maximum) / scale));
    setPercent(maximum > 0 ? double(value) / double(maximum) * 100.0 : 0.0);
}

qint64 TransferProgressWindow::elapsedMs() const
{
    // Before startClock() the clock is invalid, so the time reads 0.
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

void TransferProgressWindow::startClock(JobHandle *job)
{
    m_job = job;
    // Each logged batch is appended line by line, in order.
    connect(job, &JobHandle::logged, this, [this](const QStringList &lines) {
        for (const QString &line : lines)
            appendLog(line);
    });
    m_stopQuestion->follow(job, [this](const QString &text) { appendLog(text); });
    m_running = true;
    m_clock.start();
    m_timer->start(kTimerIntervalMs);
    m_closeButton->setText(u"Cancel"_s);
}

// One last updateTimer() after the timer stops shows the exact time of the stop. The Close button
// is enabled again here because cancelJob() may have disabled it.
void TransferProgressWindow::stopClock(bool openable)
{
    m_running = false;
    m_job = nullptr;
    m_timer->stop();
    updateTimer();
    m_closeButton->setText(u"Close"_s);
    m_closeButton->setEnabled(true);
    m_openButton->setEnabled(openable);
}

void TransferProgressWindow::onCloseClicked()
{
    if (m_running)
        cancelJob();
    else
        close();
}

// Nothing happens without a job or after it has stopped. Disabling Close stops a second cancel
// until stopClock() turns the button back into Close.
void TransferProgressWindow::cancelJob()
{
    if (!m_job || !m_job->isRunning())
        return;
    m_closeButton->setEnabled(false);
    appendLog(u"Cancelling..."_s);
    m_job->cancel();
}

void TransferProgressWindow::closeEvent(QCloseEvent *event)
{
    // The event is ignored so the window stays open; the question decides whether to stop the job.
    if (m_running) {
        event->ignore();
        m_stopQuestion->ask(m_job);
        return;
    }
    QDialog::closeEvent(event);
}

void TransferProgressWindow::reject()
{
    // Escape reaches QDialog::reject(), so it asks the same question instead of dismissing a
    // running window.
    if (m_running) {
        m_stopQuestion->ask(m_job);
        return;
    }
    QDialog::reject();
}
