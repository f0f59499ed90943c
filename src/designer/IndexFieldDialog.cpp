/*
 * A modal dialog that edits one index's field list as a grid. Each row holds a column combo, a
 * prefix-length text item and an ASC/DESC combo. The constructor builds the grid, the four row
 * tools and OK/Cancel. It then sets the style sheet and fills the rows from the given list through
 * parseFields. Moving a row swaps the cell values of two rows and leaves the widgets in place.
 * getResult writes every row back as a quoted name with an optional prefix length and an explicit
 * order.
 */
#include "IndexFieldDialog.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "ColumnReferences.h"
#include "DesignerStyle.h"
#include "SqlTextHelpers.h"
#include "StyleRules.h"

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

// Grid column indexes, used for widths, cell widgets and items alike.
enum Column { Name, SubPart, SortOrder };

const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");

// Every rule is scoped to the object name indexFieldGrid, so other tables in the application are
// not restyled.
void addGrid(StyleRules &sheet)
{
    const QString grid = u"QTableWidget#indexFieldGrid"_s;
    sheet.rule(grid)
        .set(backgroundColor, AppTheme::bgBase)
        .set(color, AppTheme::textPrimary)
        .set(QLatin1StringView("gridline-color"), AppTheme::border)
        .setText(u"border: none;"_s);
    // The header section and its borders are styled through the grid's name, so the rules reach
    // only this dialog's header.
    sheet.rule(u"#indexFieldGrid QHeaderView::section"_s)
        .set(backgroundColor, AppTheme::bgPanel)
        .set(color, AppTheme::textSecondary)
        .setText(u"padding: 4px; border: none;"_s)
        .set(QLatin1StringView("border-right"), solidBorder(AppTheme::border))
        .set(QLatin1StringView("border-bottom"), solidBorder(AppTheme::border));
    sheet.rule(grid + u"::item").setText(u"padding: 4px;"_s);
    AppTheme::addComboRules(sheet, u"#indexFieldGrid QComboBox"_s, false);
}

// OK and Cancel share one shape and differ only in their normal and hover backgrounds.
void addDialogButton(StyleRules &sheet, const QString &button, const QString &background,
                     const QString &hover)
{
    addButtonRules(sheet, {.selector = button,
                           .normal = {.background = background,
                                      .color = u"white"_s,
                                      .border = u"none"_s,
                                      .padding = u"6px 12px"_s,
                                      .radius = 3},
                           .hover = {.background = hover}});
}

// The dialog's one sheet: its colours under everything, the grid with the combo boxes in its
// cells, the row tools, OK and Cancel.
QString dialogSheet()
{
    StyleRules sheet;
    // Every widget of the dialog gets the surface colours. The more specific grid and button rules
    // that follow override them where they apply.
    sheet.rule(u"*"_s).set(backgroundColor, AppTheme::bgSurface).set(color, AppTheme::textPrimary);
    addGrid(sheet);
    addButtonRules(sheet, {.selector = u"QToolButton#indexFieldTool"_s,
                           .normal = {.padding = u"4px"_s, .radius = 3},
                           .hover = {.background = AppTheme::bgHover}});
    addDialogButton(sheet, u"QPushButton#indexFieldOk"_s, AppTheme::accent, AppTheme::accentHover);
    addDialogButton(sheet, u"QPushButton#indexFieldCancel"_s, AppTheme::bgControl,
                    AppTheme::bgHover);
    return sheet.text();
}

} // namespace

// m_columns is copied in the initialiser list because parseFields, called at the end of the
// constructor, builds rows from it.
IndexFieldDialog::IndexFieldDialog(const QString &fields, const QList<QString> &columns,
                                   QWidget *parent)
    : QDialog(parent)
    , m_columns(columns)
{
    setWindowTitle(u"Fields"_s);
    resize(500, 300);
    auto *layout = new QVBoxLayout(this);

    // The grid starts with no rows and three columns; parseFields adds one row for each entry it
    // reads.
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(u"indexFieldGrid"_s);
    m_grid->setHorizontalHeaderLabels({u"Name"_s, u"Sub Part"_s, u"Sort Order"_s});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(28);
    // Whole-row selection makes currentRow the row that the move and delete tools act on.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setColumnWidth(Name, 200);
    m_grid->setColumnWidth(SubPart, 80);
    layout->addWidget(m_grid);

    auto *tools = new QHBoxLayout();
    // Each tool pairs an icon file with the slot that its click calls. The buttons appear in this
    // order: up, down, add, delete.
    const std::pair<const char *, void (IndexFieldDialog::*)()> buttons[] = {
        {"up.svg", &IndexFieldDialog::moveUp},
        {"down.svg", &IndexFieldDialog::moveDown},
        {"add.svg", &IndexFieldDialog::addRow},
        {"delete.svg", &IndexFieldDialog::removeRow},
    };
    for (const auto &[icon, slot] : buttons) {
        auto *button = new QToolButton(this);
        button->setObjectName(u"indexFieldTool"_s);
        button->setIcon(designerToolbarIcon(QString::fromLatin1(icon), 14));
        button->setIconSize(QSize(14, 14));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, slot);
        tools->addWidget(button);
    }
    tools->addStretch();
    layout->addLayout(tools);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(u"indexFieldOk"_s);
    box->button(QDialogButtonBox::Cancel)->setObjectName(u"indexFieldCancel"_s);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    // Set once every part has its name: a part that was matched against the sheet before it
    // was named would keep the rules it matched then.
    setStyleSheet(dialogSheet());

    // The rows are filled last, once m_grid and m_columns exist.
    parseFields(fields);
}

IndexFieldDialog::~IndexFieldDialog() = default;

// Entries without a backtick (typed by hand, «a, b») are not read: the dialog writes names
// quoted only.
void IndexFieldDialog::parseFields(const QString &fields)
{
    for (const QString &entry : splitFieldList(fields)) {
        // Worked example: «`title`(20) DESC» gives the quoted name «`title`» for unquoteName and
        // the rest "(20) DESC". The rest yields the sub part "20" and the order DESC.
        const qsizetype first = entry.indexOf(u'`');
        if (first < 0)
            continue;
        const qsizetype last = entry.lastIndexOf(u'`');
        // With only one backtick, the name runs from it to the end of the entry, and the rest is
        // empty.
        const QString name =
            unquoteName(last > first ? entry.mid(first, last - first + 1) : entry.mid(first));
        QString rest = last > first ? entry.mid(last + 1).trimmed() : QString();
        QString sub;
        const qsizetype open = rest.indexOf(u'(');
        const qsizetype close = rest.indexOf(u')');
        // Only the first parenthesised part counts as the prefix length. With no "(" or no ")",
        // the prefix stays empty.
        if (open >= 0 && close >= 0) {
            sub = rest.mid(open + 1, close - open - 1);
            rest = rest.mid(close + 1).trimmed();
        }
        addRow();
        const int row = m_grid->rowCount() - 1;
        // A name that is not among the columns gives findText -1, so the first column is selected
        // instead.
        columnCombo(row)->setCurrentIndex(std::max(0, columnCombo(row)->findText(name)));
        m_grid->item(row, SubPart)->setText(sub);
        // Any DESC in the rest gives DESC; everything else, including no order at all, gives ASC.
        orderCombo(row)->setCurrentText(rest.contains("DESC"_L1, Qt::CaseInsensitive) ? u"DESC"_s
                                                                                      : u"ASC"_s);
    }
}

// The column and order are cell widgets owned by the grid. The prefix length is a plain item
// edited by the table's own editor, and subPart reads it.
void IndexFieldDialog::setupRow(int row)
{
    auto *column = new QComboBox(m_grid);
    column->addItems(m_columns);
    m_grid->setCellWidget(row, Name, column);
    m_grid->setItem(row, SubPart, new QTableWidgetItem());
    auto *order = new QComboBox(m_grid);
    order->addItems({u"ASC"_s, u"DESC"_s});
    m_grid->setCellWidget(row, SortOrder, order);
}

void IndexFieldDialog::addRow()
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    setupRow(row);
}

// With no current row, nothing is removed.
void IndexFieldDialog::removeRow()
{
    const int row = m_grid->currentRow();
    if (row >= 0)
        m_grid->removeRow(row);
}

void IndexFieldDialog::moveUp()
{
    const int row = m_grid->currentRow();
    // The first row cannot move up, and moveDown stops at the last row.
    if (row > 0)
        swap(row, row - 1);
}

void IndexFieldDialog::moveDown()
{
    const int row = m_grid->currentRow();
    if (row >= 0 && row < m_grid->rowCount() - 1)
        swap(row, row + 1);
}

// The widgets stay put; only their values trade places. The current cell then follows the entry to
// row b, so repeated clicks keep moving the same entry.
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

// ASC is written explicitly here even though the load omits it. The index comparison treats the
// two spellings as equal.
QString IndexFieldDialog::getResult() const
{
    QList<QString> entries;
    // An empty grid joins no entries and gives "".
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

// Null when the cell holds no combo box.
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
    // A row without a prefix item reads as an empty prefix.
    const QTableWidgetItem *item = m_grid->item(row, SubPart);
    return item ? item->text() : QString();
}
