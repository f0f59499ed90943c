/*
 * Lays out the data tab's bottom bar as one horizontal row: edit buttons, a stretch, the page size
 * combo, then the first, previous, page, next and last controls, in the order each is appended to
 * `row`. makeButton stores each button's icon file name as a property instead of an icon.
 * applyTheme later finds every tool button and loads the themed icon from that name, so the
 * buttons have no icon until it is called. Clicks and size choices are forwarded as signals
 * unchanged.
 */
#include "TablePagingBar.h"

#include "DataTableViewerStyle.h"

#include "AppTheme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Dynamic property holding each button's icon file under ":/icons/". applyTheme leaves tool
// buttons without it alone.
constexpr char kPagingIconFileProperty[] = "toolbarIconFile";

} // namespace

TablePagingBar::TablePagingBar(int pageSize, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dataTablePagingBar"));
    setAttribute(Qt::WA_StyledBackground); // as a plain QWidget, it paints its sheet's background
    setFixedHeight(32);
    row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(5);
    addEditButtons();
    row->addStretch();
    addPageSizeCombo(pageSize);
    row->addSpacing(15);
    addPageControls();
}

QToolButton *TablePagingBar::makeButton(const QString &iconFile, const QString &toolTip)
{
    auto *button = new QToolButton(this);
    button->setProperty(kPagingIconFileProperty, iconFile);
    button->setIconSize(QSize(14, 14));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    // Adding to `row` here fixes the button's place, so the order of makeButton calls is the order
    // on the bar.
    row->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

void TablePagingBar::addEditButtons()
{
    connect(makeButton(QStringLiteral("add.svg"), QStringLiteral("Add Row")), &QToolButton::clicked,
            this, &TablePagingBar::addRowClicked);
    connect(makeButton(QStringLiteral("delete.svg"), QStringLiteral("Delete Selected Row")),
            &QToolButton::clicked, this, &TablePagingBar::deleteClicked);
    connect(makeButton(QStringLiteral("apply.svg"), QStringLiteral("Apply Changes")),
            &QToolButton::clicked, this, &TablePagingBar::applyClicked);
    connect(makeButton(QStringLiteral("cancel.svg"), QStringLiteral("Discard Changes")),
            &QToolButton::clicked, this, &TablePagingBar::discardClicked);
    connect(makeButton(QStringLiteral("refresh.svg"), QStringLiteral("Refresh Data")),
            &QToolButton::clicked, this, &TablePagingBar::refreshClicked);
}

void TablePagingBar::addPageSizeCombo(int pageSize)
{
    auto *rowsLabel = new QLabel(QStringLiteral("Rows:"), this);
    rowsLabel->setStyleSheet(DataTableViewerStyle::rowsLabel()); // kept on theme switches
    row->addWidget(rowsLabel, 0, Qt::AlignVCenter);

    pageSizeCombo = new QComboBox(this);
    pageSizeCombo->setObjectName(QStringLiteral("pageSizeCombo"));
    pageSizeCombo->setCursor(Qt::PointingHandCursor);
    pageSizeCombo->addItems({QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("250"),
                             QStringLiteral("500"), QStringLiteral("1000"),
                             QStringLiteral("5000")});
    // Called before the signal is connected, so the initial size emits no pageSizeChosen.
    showPageSize(pageSize);
    pageSizeCombo->setFixedWidth(55);
    // The text is forwarded as is, e.g. "250", and parsing it is left to the receiver. An item
    // that showPageSize added is reported the same way when the user picks it.
    connect(pageSizeCombo, &QComboBox::currentTextChanged, this, &TablePagingBar::pageSizeChosen);
    row->addWidget(pageSizeCombo, 0, Qt::AlignVCenter);
}

void TablePagingBar::addPageControls()
{
    firstPageButton = makeButton(QStringLiteral("first.svg"), QStringLiteral("First Page"));
    prevPageButton = makeButton(QStringLiteral("prev.svg"), QStringLiteral("Previous Page"));
    // Starts at 1. Nothing here reads what the user types; only showPage writes it.
    pageEdit = new QLineEdit(QStringLiteral("1"), this);
    pageEdit->setObjectName(QStringLiteral("pageEdit"));
    pageEdit->setFixedWidth(40);
    pageEdit->setAlignment(Qt::AlignCenter);
    row->addWidget(pageEdit, 0, Qt::AlignVCenter);
    nextPageButton = makeButton(QStringLiteral("next.svg"), QStringLiteral("Next Page"));
    lastPageButton = makeButton(QStringLiteral("last.svg"), QStringLiteral("Last Page"));
    connect(firstPageButton, &QToolButton::clicked, this, &TablePagingBar::firstPageClicked);
    connect(prevPageButton, &QToolButton::clicked, this, &TablePagingBar::previousPageClicked);
    connect(nextPageButton, &QToolButton::clicked, this, &TablePagingBar::nextPageClicked);
    connect(lastPageButton, &QToolButton::clicked, this, &TablePagingBar::lastPageClicked);
}

void TablePagingBar::showPageSize(int size)
{
    // Blocks currentTextChanged, so showing a size, including adding it, never emits
    // pageSizeChosen.
    const QSignalBlocker blocker(pageSizeCombo);
    const QString text = QString::number(size);
    int item = pageSizeCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A size not offered, e.g. 2000, is appended at the end of the list and stays there for later
    // choices.
    if (item < 0) {
        pageSizeCombo->addItem(text);
        item = pageSizeCombo->count() - 1;
    }
    pageSizeCombo->setCurrentIndex(item);
}

void TablePagingBar::showPage(qint64 page)
{
    pageEdit->setText(QString::number(page));
}

void TablePagingBar::setPageButtonsEnabled(bool backward, bool forward)
{
    // First and previous share the backward state; next and last share the forward one.
    firstPageButton->setEnabled(backward);
    prevPageButton->setEnabled(backward);
    nextPageButton->setEnabled(forward);
    lastPageButton->setEnabled(forward);
}

void TablePagingBar::applyTheme()
{
    // Every child QToolButton is visited. Those made by makeButton carry the file property and get
    // their icon at 14 px, matching setIconSize.
    for (QToolButton *button : findChildren<QToolButton *>()) {
        const QString file = button->property(kPagingIconFileProperty).toString();
        if (!file.isEmpty())
            button->setIcon(AppTheme::themedIcon(QStringLiteral(":/icons/") + file, 14));
    }
}
