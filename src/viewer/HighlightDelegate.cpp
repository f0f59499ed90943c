#include "HighlightDelegate.h"

#include "CellValueText.h"
#include "DataTableViewerStyle.h"
#include "EditableSqlModel.h"
#include "NullCellLook.h"

#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <limits>

namespace {

// The text the editor started with; an editor closed with this text changes nothing.
constexpr char kStartTextProperty[] = "cellStartText";
// The text an editor opens on instead of its cell's (startWithTypedText).
constexpr char kTypedTextProperty[] = "cellTypedText";

} // namespace

HighlightDelegate::HighlightDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{}

HighlightDelegate::~HighlightDelegate() = default;

void HighlightDelegate::setSearchText(const QString &text)
{
    m_searchText = text;
}

void HighlightDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The grid's style sheet draws its cells from its own rules, which leave out the model's
    // tints of edited cells and new rows: they are painted here.
    const QVariant tint = index.data(Qt::BackgroundRole);
    if (tint.canConvert<QColor>())
        painter->fillRect(option.rect, tint.value<QColor>());
    if (!m_searchText.isEmpty() &&
        index.data(Qt::DisplayRole).toString().contains(m_searchText, Qt::CaseInsensitive))
        painter->fillRect(option.rect, QColor(255, 255, 0, 150));
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget *HighlightDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    const qsizetype length = cellEditTextLength(index.data(Qt::EditRole));
    if (length > kCellEditorLimit) {
        emit editRefused(QStringLiteral("This value is too long to edit in the grid: its text has "
                                        "%1 characters, and the editor takes at most %2. The "
                                        "value was left unchanged.")
                             .arg(length)
                             .arg(kCellEditorLimit));
        return nullptr;
    }
    // Always a line editor: the default ones round doubles to two decimals and cannot hold
    // an empty or NULL number.
    auto *editor = new QLineEdit(parent);
    // By default a line editor holds 32767 characters and drops the rest of a longer text.
    editor->setMaxLength(std::numeric_limits<int>::max());
    editor->setFrame(false);
    editor->setStyleSheet(DataTableViewerStyle::tableCellEditorStyleSheet());
    editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The view selects the whole text when it opens the editor; leave the cursor at the end.
    QTimer::singleShot(0, editor, [editor] {
        editor->deselect();
        editor->end(false);
    });
    emit editorCreated(editor, index);
    return editor;
}

void HighlightDelegate::startWithTypedText(QWidget *editor, const QString &text)
{
    editor->setProperty(kTypedTextProperty, text);
}

void HighlightDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!lineEdit)
        return;
    const QVariant value = index.data(Qt::EditRole);
    // A typing into several cells opens the editor on what was typed, which the cell may show
    // otherwise (a BIT's 1 as 0x01), so that the next keystrokes go on from it.
    const QVariant typed = lineEdit->property(kTypedTextProperty);
    lineEdit->setProperty(kTypedTextProperty, QVariant());
    const QString text = typed.isValid() ? typed.toString() : cellEditText(value);
    lineEdit->setText(text);
    lineEdit->setPlaceholderText(value.isValid() ? QString() : NullCellLook::text());
    lineEdit->setProperty(kStartTextProperty, text);
}

void HighlightDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!lineEdit)
        return;
    const QString text = lineEdit->text();
    if (text == lineEdit->property(kStartTextProperty).toString())
        return;
    const auto *table = qobject_cast<const EditableSqlModel *>(model);
    if (!table) {
        model->setData(index, text, Qt::EditRole);
        return;
    }
    // The column decides what the text stands for, not the cell: a NULL cell or a new row's
    // cell of a binary column holds bytes too.
    const CellInput input = table->valueFromText(index.row(), index.column(), text);
    if (!input.ok()) {
        emit editRefused(input.refusal + QStringLiteral(" The value was left unchanged."));
        return;
    }
    model->setData(index, input.value, Qt::EditRole);
}
