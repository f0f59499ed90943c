#pragma once

#include <QStyledItemDelegate>

class QLineEdit;

// The grid's item delegate: marks cells whose shown text contains the search text, and edits
// every cell in a plain line editor over the value's full text, so that a value is changed only
// when its text is (numbers keep their precision, binary values their bytes, long texts their
// length). A value whose text is longer than kCellEditorLimit gets no editor, and a text the
// cell's column takes not (EditableSqlModel::valueFromText: an editor cleared in a NOT NULL column
// whose type has no empty value, a BIT that is no number) is refused: editRefused says why, and
// the value stays as it is.
//
// The editor's paste (its key and its menu's entry) inserts at the cursor what
// clipboardTextForEditor gives: a cell copied in the grid as its editor shows it. While a dialog
// of the program is open over the grid (the question before its tab closes), an open editor stays
// open with its text instead of being written into its cell and closed.
class HighlightDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HighlightDelegate(QObject *parent = nullptr);
    ~HighlightDelegate() override;

    // Takes effect on the next repaint of the grid.
    void setSearchText(const QString &text);
    const QString &searchText() const { return m_searchText; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    // Opens `editor`, just created (editorCreated), on `text` instead of its cell's text.
    static void startWithTypedText(QWidget *editor, const QString &text);
    // Whether the editor's text is not the one it opened on: closing it would change its cell.
    static bool hasEditedText(const QWidget *editor);

signals:
    // Emitted for every editor as soon as it exists, before the view shows it.
    void editorCreated(QWidget *editor, const QModelIndex &index) const;
    // No editor was opened; `reason` is a sentence for the user.
    void editRefused(const QString &reason) const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    static void pasteIntoEditor(QLineEdit *editor);
    static void showEditorMenu(QLineEdit *editor, const QPoint &globalPos);

    QString m_searchText;
};
