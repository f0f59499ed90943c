/*
 * Builds and drives the layer laid over a data tab's grid: a vertically centred column of spinner,
 * label and a Stop button that stays hidden unless a stop tool tip is given. showLoading and
 * showError each move the overlay over the covered widget and set the label. They then go through
 * showOver, which restyles the label only when its error state changes and lifts the overlay above
 * its siblings. A Stop click disables the button before it emits stopRequested, and the next
 * showLoading enables it again.
 */
#include "TableLoadOverlay.h"

#include "DataTableViewerStyle.h"
#include "LoadingSpinner.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TableLoadOverlay::TableLoadOverlay(QWidget *covered, QWidget *parent)
    : QWidget(parent)
    , covered(covered)
{
    setObjectName(QStringLiteral("loadingOverlay"));
    setAttribute(Qt::WA_StyledBackground); // as a plain QWidget, it paints its sheet's background
    // Hidden until showLoading or showError is called.
    hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // This stretch and the one added last keep the spinner, label and button centred vertically in
    // whatever geometry reposition gives.
    layout->addStretch();
    spinner = new LoadingSpinner(this);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    label = new QLabel(tr("Loading data..."), this);
    label->setObjectName(QStringLiteral("loaderLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    stopButton = new QPushButton(tr("Stop"), this);
    stopButton->setObjectName(QStringLiteral("loaderStopButton"));
    stopButton->hide();
    connect(stopButton, &QPushButton::clicked, this, [this] {
        stopButton->setEnabled(false); // taken: the write ends once the server has stopped it
        emit stopRequested();
    });
    layout->addWidget(stopButton, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void TableLoadOverlay::reposition()
{
    // A covered widget that is already destroyed reads as null here, so the overlay stays where it
    // was. geometry() is in the covered widget's parent's coordinates.
    if (covered)
        setGeometry(covered->geometry());
}

void TableLoadOverlay::showLoading(const QString &text, const QString &stopToolTip)
{
    reposition();
    label->setText(text.isEmpty() ? tr("Loading data...") : text);
    spinner->show();
    stopButton->setToolTip(stopToolTip);
    // An empty tool tip means no stop is offered, so the button stays hidden. Enabling it undoes
    // the disabling left by an earlier Stop click.
    stopButton->setVisible(!stopToolTip.isEmpty());
    stopButton->setEnabled(true);
    showOver(false);
}

// A load that failed leaves the server's message over the grid, so that it is never taken for
// an empty table.
void TableLoadOverlay::showError(const QString &error)
{
    reposition();
    label->setText(QStringLiteral("Failed to load data: ") + error);
    spinner->hide();
    stopButton->hide();
    showOver(true);
}

void TableLoadOverlay::hideOverlay()
{
    hide();
}

void TableLoadOverlay::showOver(bool error)
{
    // Only a change of the property unpolishes and polishes the label, so the sheet's rule on the
    // property takes effect; repeated calls in the same state skip the re-polish.
    if (label->property(DataTableViewerStyle::loadFailedProperty).toBool() != error) {
        label->setProperty(DataTableViewerStyle::loadFailedProperty, error);
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    show();
    // raise keeps the overlay above the grid even when the grid was raised or added after it.
    raise();
}
