#include "IndexFieldDialog.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "ColumnReferences.h"
#include "DesignerStyle.h"
#include "SqlTextHelpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum Column { Name, SubPart, SortOrder };

QString gridStyleSheet()
{
    using namespace AppTheme;
    return u"QTableWidget { background-color: %1; color: %2; gridline-color: %3; border: none; } "
           "QHeaderView::section { background-color: %4; color: %5; padding: 4px; border: none; "
           "border-right: 1px solid %3; border-bottom: 1px solid %3; } "
           "QTableWidget::item { padding: 4px; }"_s.arg(QString(bgBase), QString(textPrimary),
                                                        QString(border), QString(bgPanel),
                                                        QString(textSecondary));
}

QString dialogButtonStyleSheet(const QString &background, const QString &hover)
{
    return buttonStyleSheet({.normal = {.background = background,
                                        .color = u"white"_s,
                                        .border = u"none"_s,
                                        .padding = u"6px 12px"_s,
                                        .radius = 3},
                             .hover = {.background = hover}});
}

} // namespace

IndexFieldDialog::IndexFieldDialog(const QString &fields, const QList<QString> &columns,
                                   QWidget *parent)
    : QDialog(parent)
    , m_columns(columns)
{
    setWindowTitle(u"Fields"_s);
    resize(500, 300);
    setStyleSheet(u"background-color: %1; color: %2;"_s.arg(QString(AppTheme::bgSurface),
                                                            QString(AppTheme::textPrimary)));
    auto *layout = new QVBoxLayout(this);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(u"indexFieldGrid"_s);
    m_grid->setHorizontalHeaderLabels({u"Name"_s, u"Sub Part"_s, u"Sort Order"_s});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(28);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setColumnWidth(Name, 200);
    m_grid->setColumnWidth(SubPart, 80);
    m_grid->setStyleSheet(gridStyleSheet());
    layout->addWidget(m_grid);

    auto *tools = new QHBoxLayout();
    const std::pair<const char *, void (IndexFieldDialog::*)()> buttons[] = {
        {"up.svg", &IndexFieldDialog::moveUp},
        {"down.svg", &IndexFieldDialog::moveDown},
        {"add.svg", &IndexFieldDialog::addRow},
        {"delete.svg", &IndexFieldDialog::removeRow},
    };
    for (const auto &[icon, slot] : buttons) {
        auto *button = new QToolButton(this);
        button->setIcon(designerToolbarIcon(QString::fromLatin1(icon), 14));
        button->setIconSize(QSize(14, 14));
        button->setAutoRaise(true);
        button->setStyleSheet(buttonStyleSheet({.selector = u"QToolButton"_s,
                                                .normal = {.padding = u"4px"_s, .radius = 3},
                                                .hover = {.background = AppTheme::bgHover}}));
        connect(button, &QToolButton::clicked, this, slot);
        tools->addWidget(button);
    }
    tools->addStretch();
    layout->addLayout(tools);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)
        ->setStyleSheet(
            dialogButtonStyleSheet(QString(AppTheme::accent), QString(AppTheme::accentHover)));
    box->button(QDialogButtonBox::Cancel)
        ->setStyleSheet(
            dialogButtonStyleSheet(QString(AppTheme::bgControl), QString(AppTheme::bgHover)));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    parseFields(fields);
}

IndexFieldDialog::~IndexFieldDialog() = default;

// Entries without a backtick (typed by hand, «a, b») are not read: the dialog writes names
// quoted only.
void IndexFieldDialog::parseFields(const QString &fields)
{
    for (const QString &entry : splitFieldList(fields)) {
        const qsizetype first = entry.indexOf(u'`');
        if (first < 0)
            continue;
        const qsizetype last = entry.lastIndexOf(u'`');
        const QString name =
            unquoteName(last > first ? entry.mid(first, last - first + 1) : entry.mid(first));
        QString rest = last > first ? entry.mid(last + 1).trimmed() : QString();
        QString sub;
        const qsizetype open = rest.indexOf(u'(');
        const qsizetype close = rest.indexOf(u')');
        if (open >= 0 && close >= 0) {
            sub = rest.mid(open + 1, close - open - 1);
            rest = rest.mid(close + 1).trimmed();
        }
        addRow();
        const int row = m_grid->rowCount() - 1;
        columnCombo(row)->setCurrentIndex(std::max(0, columnCombo(row)->findText(name)));
        m_grid->item(row, SubPart)->setText(sub);
        orderCombo(row)->setCurrentText(rest.contains("DESC"_L1, Qt::CaseInsensitive) ? u"DESC"_s
                                                                                      : u"ASC"_s);
    }
}

void IndexFieldDialog::setupRow(int row)
{
    auto *column = new QComboBox(m_grid);
    column->addItems(m_columns);
    column->setStyleSheet(comboStyle());
    m_grid->setCellWidget(row, Name, column);
    m_grid->setItem(row, SubPart, new QTableWidgetItem());
    auto *order = new QComboBox(m_grid);
    order->addItems({u"ASC"_s, u"DESC"_s});
    order->setStyleSheet(comboStyle());
    m_grid->setCellWidget(row, SortOrder, order);
}

void IndexFieldDialog::addRow()
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    setupRow(row);
}

void IndexFieldDialog::removeRow()
{
    const int row = m_grid->currentRow();
    if (row >= 0)
        m_grid->removeRow(row);
}

void IndexFieldDialog::moveUp()
{
    const int row = m_grid->currentRow();
    if (row > 0)
        swap(row, row - 1);
}

void IndexFieldDialog::moveDown()
{
    const int row = m_grid->currentRow();
    if (row >= 0 && row < m_grid->rowCount() - 1)
        swap(row, row + 1);
}

void IndexFieldDialog::swap(int a, int b)
{
    const QString columnA = columnCombo(a)->currentText();
    const QString subA = subPart(a);
    const QString orderA = orderCombo(a)->currentText();
    columnCombo(a)->setCurrentText(columnCombo(b)->currentText());
    m_grid->item(a, SubPart)->setText(subPart(b));
    orderCombo(a)->setCurrentText(orderCombo(b)->currentText());
    columnCombo(b)->setCurrentText(columnA);
    m_grid->item(b, SubPart)->setText(subA);
    orderCombo(b)->setCurrentText(orderA);
    m_grid->setCurrentCell(b, Name);
}

QString IndexFieldDialog::getResult() const
{
    QList<QString> entries;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        QString entry = quoteName(columnCombo(row)->currentText());
        const QString sub = subPart(row);
        if (!sub.isEmpty())
            entry += u'(' + sub + u')';
        const QString order = orderCombo(row)->currentText();
        if (order == "DESC"_L1)
            entry += " DESC"_L1;
        else if (order == "ASC"_L1)
            entry += " ASC"_L1;
        entries.append(entry);
    }
    return entries.join(", "_L1);
}

QString IndexFieldDialog::comboStyle() const
{
    return AppTheme::comboStyleSheet(false);
}

QComboBox *IndexFieldDialog::columnCombo(int row) const
{
    return qobject_cast<QComboBox *>(m_grid->cellWidget(row, Name));
}

QComboBox *IndexFieldDialog::orderCombo(int row) const
{
    return qobject_cast<QComboBox *>(m_grid->cellWidget(row, SortOrder));
}

QString IndexFieldDialog::subPart(int row) const
{
    const QTableWidgetItem *item = m_grid->item(row, SubPart);
    return item ? item->text() : QString();
}
