#include "HighlightDelegate.h"

#include "CellValueText.h"
#include "DataTableViewerStyle.h"
#include "EditableSqlModel.h"
#include "GridClipboard.h"
#include "NullCellLook.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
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

bool HighlightDelegate::hasEditedText(const QWidget *editor)
{
    const auto *lineEdit = qobject_cast<const QLineEdit *>(editor);
    return lineEdit && lineEdit->text() != lineEdit->property(kStartTextProperty).toString();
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

bool HighlightDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            pasteIntoEditor(editor);
            return true;
        }
        break;
    case QEvent::ContextMenu:
        showEditorMenu(editor, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::FocusOut:
        // The window lost the focus to a dialog of the program, which the user answers before
        // going on with the editor (or leaving it, when the dialog closes the tab). Qt's own
        // handling would write the text into its cell and close the editor.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason &&
            QApplication::activeModalWidget())
            return false;
        break;
    default:
        break;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void HighlightDelegate::pasteIntoEditor(QLineEdit *editor)
{
    editor->insert(clipboardTextForEditor(QApplication::clipboard()->mimeData()));
}

void HighlightDelegate::showEditorMenu(QLineEdit *editor, const QPoint &globalPos)
{
    QMenu *menu = editor->createStandardContextMenu();
    // Its Paste entry is tied to the editor's paste slot (by name): it pastes as the key does.
    for (QAction *action : menu->actions()) {
        if (QObject::disconnect(action, SIGNAL(triggered()), editor, SLOT(paste())))
            connect(action, &QAction::triggered, editor, [editor] { pasteIntoEditor(editor); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}
