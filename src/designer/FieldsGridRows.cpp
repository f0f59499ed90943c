/*
 * Reads and writes single rows of the Fields grid, whose columns follow the Column enum.
 * setupRowItems must run on a new row first: it creates the type combo and check-box cell widgets
 * that typeCombo, checkBox and the read and write helpers look up. readRow and writeRow convert
 * between a row and a ColumnDefinition. The server name lives under Qt::UserRole on the Name item
 * and the key flag under Qt::UserRole on the Key item, while the AI, Unsigned and Zerofill columns
 * hold "1" or empty text.
 */
#include "FieldsGridRows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace FieldsGrid {

namespace {

const QString keyIcon = u":/icons/key.svg"_s;

// True is written as "1" and false as empty text; readRow counts only exactly "1" as set, so any
// other text reads as false.
QString flagText(bool on)
{
    return on ? u"1"_s : QString();
}

// An existing item is returned as it is, so its text and UserRole data survive; otherwise a new
// item is created and handed to the grid.
QTableWidgetItem *ensureItem(QTableWidget *grid, int row, int column)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        grid->setItem(row, column, item);
    }
    return item;
}

// The check box is centred in a plain container with no margins; checkBox finds it with findChild,
// so the container holds only this one button.
QWidget *newCheckBoxCell()
{
    auto *cell = new QWidget();
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto *box = new QCheckBox(cell);
    layout->addWidget(box);
    return cell;
}

// A cell with no widget or no button makes this do nothing.
void setChecked(const QTableWidget *grid, int row, int column, bool checked)
{
    if (QAbstractButton *box = checkBox(grid, row, column))
        box->setChecked(checked);
}

// A cell with no widget or no button reads as unchecked.
bool isChecked(const QTableWidget *grid, int row, int column)
{
    const QAbstractButton *box = checkBox(grid, row, column);
    return box && box->isChecked();
}

} // namespace

QStringList headers()
{
    return {u"Name"_s, u"Type"_s,    u"Length"_s,  u"Decimals"_s, u"Not null"_s, u"Virtual"_s,
            u"Key"_s,  u"Comment"_s, u"Default"_s, u"AI"_s,       u"Unsigned"_s, u"Zerofill"_s};
}

QStringList typeChoices()
{
    return {u"int"_s,     u"varchar"_s,   u"text"_s,   u"longtext"_s, u"datetime"_s,
            u"date"_s,    u"timestamp"_s, u"double"_s, u"float"_s,    u"decimal"_s,
            u"boolean"_s, u"blob"_s,      u"json"_s};
}

void setupRowItems(QTableWidget *grid, int row)
{
    ensureItem(grid, row, Name);
    // An editable combo takes any text through setCurrentText, so writeRow can show a type that
    // typeChoices lacks.
    auto *combo = new QComboBox();
    combo->setEditable(true);
    combo->addItems(typeChoices());
    // setCellWidget replaces whatever widget the cell held, so each call gives the row a fresh
    // combo.
    grid->setCellWidget(row, Type, combo);
    ensureItem(grid, row, Length);
    ensureItem(grid, row, Decimals);
    grid->setCellWidget(row, NotNull, newCheckBoxCell());
    grid->setCellWidget(row, Virtual, newCheckBoxCell());
    // A new item replaces any earlier one, so the row starts without the key flag and without the
    // key icon.
    auto *key = new QTableWidgetItem();
    key->setTextAlignment(Qt::AlignCenter);
    grid->setItem(row, Key, key);
    // Comment (7) up to Zerofill (11), ColumnCount being 12, covers the five text columns after
    // Key.
    for (int column = Comment; column < ColumnCount; ++column)
        ensureItem(grid, row, column);
    QTableWidgetItem *name = grid->item(row, Name);
    // Only a row whose Name item has no server name yet gets an empty one, marking it as added
    // since the last load; a name already stored is kept.
    if (!name->data(Qt::UserRole).isValid())
        name->setData(Qt::UserRole, QString());
}

QComboBox *typeCombo(const QTableWidget *grid, int row)
{
    // Null when the cell holds no widget or a widget that is not a QComboBox.
    return qobject_cast<QComboBox *>(grid->cellWidget(row, Type));
}

QAbstractButton *checkBox(const QTableWidget *grid, int row, int column)
{
    QWidget *cell = grid->cellWidget(row, column);
    // Null for a cell without a widget, such as a text column.
    return cell ? cell->findChild<QAbstractButton *>() : nullptr;
}

QString serverName(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *item = grid->item(row, Name);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool hasKey(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *item = grid->item(row, Key);
    // The flag is read from UserRole, not from the icon, which only shows it.
    return item && item->data(Qt::UserRole).toBool();
}

void setKey(QTableWidget *grid, int row, bool key)
{
    QTableWidgetItem *item = ensureItem(grid, row, Key);
    // Clearing the key also removes the icon, so the cell looks empty again.
    item->setIcon(key ? QIcon(keyIcon) : QIcon());
    item->setData(Qt::UserRole, key);
}

ColumnDefinition readRow(const QTableWidget *grid, int row)
{
    ColumnDefinition column;
    column.serverName = serverName(grid, row);
    column.name = cellText(grid, row, Name);
    if (const QComboBox *combo = typeCombo(grid, row))
        column.type = combo->currentText();
    column.length = cellText(grid, row, Length);
    column.decimals = cellText(grid, row, Decimals);
    column.notNull = isChecked(grid, row, NotNull);
    column.isVirtual = isChecked(grid, row, Virtual);
    column.primaryKey = hasKey(grid, row);
    column.comment = cellText(grid, row, Comment);
    column.defaultValue = cellText(grid, row, Default);
    // For example, text "1" gives true, while "0", "true" or an empty cell give false.
    column.autoIncrement = cellText(grid, row, AutoIncrement) == "1"_L1;
    column.isUnsigned = cellText(grid, row, Unsigned) == "1"_L1;
    column.zerofill = cellText(grid, row, Zerofill) == "1"_L1;
    return column;
}

void writeRow(QTableWidget *grid, int row, const ColumnDefinition &column)
{
    QTableWidgetItem *name = ensureItem(grid, row, Name);
    name->setText(column.name);
    name->setData(Qt::UserRole, column.serverName);
    // Skipped when the row has no combo, as when setupRowItems has not run on it.
    if (QComboBox *combo = typeCombo(grid, row))
        combo->setCurrentText(column.type);
    ensureItem(grid, row, Length)->setText(column.length);
    ensureItem(grid, row, Decimals)->setText(column.decimals);
    setChecked(grid, row, NotNull, column.notNull);
    setChecked(grid, row, Virtual, column.isVirtual);
    setKey(grid, row, column.primaryKey);
    ensureItem(grid, row, Comment)->setText(column.comment);
    ensureItem(grid, row, Default)->setText(column.defaultValue);
    // These write "1" or empty text, the form that readRow reads back as true or false.
    ensureItem(grid, row, AutoIncrement)->setText(flagText(column.autoIncrement));
    ensureItem(grid, row, Unsigned)->setText(flagText(column.isUnsigned));
    ensureItem(grid, row, Zerofill)->setText(flagText(column.zerofill));
}

ColumnDefinition shownPart(const ColumnDefinition &column)
{
    // Starts from a default ColumnDefinition, so any member not copied below keeps its default
    // value.
    ColumnDefinition shown;
    shown.serverName = column.serverName;
    shown.name = column.name;
    shown.type = column.type;
    shown.length = column.length;
    shown.decimals = column.decimals;
    shown.notNull = column.notNull;
    shown.isVirtual = column.isVirtual;
    shown.primaryKey = column.primaryKey;
    shown.comment = column.comment;
    shown.defaultValue = column.defaultValue;
    shown.autoIncrement = column.autoIncrement;
    shown.isUnsigned = column.isUnsigned;
    shown.zerofill = column.zerofill;
    return shown;
}

} // namespace FieldsGrid
