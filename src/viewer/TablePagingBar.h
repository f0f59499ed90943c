#pragma once

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QToolButton;

// The bottom bar of a data tab: the edit buttons (Add Row, Delete, Apply, Discard, Refresh) on
// the left, the rows-per-page combo and the paging controls on the right. It only shows and
// reports; the tab decides what a click does.
class TablePagingBar final : public QWidget
{
    Q_OBJECT

public:
    explicit TablePagingBar(int pageSize, QWidget *parent = nullptr);

    // The size as the combo's current item, added when it is not one of the offered sizes.
    // Silent: showing a size reports no choice.
    void showPageSize(int size);
    void showPage(qint64 page);
    void setPageButtonsEnabled(bool backward, bool forward);
    // Gives the buttons the current theme's icons; the tab's sheet styles everything else.
    void applyTheme();

signals:
    void addRowClicked();
    void deleteClicked();
    void applyClicked();
    void discardClicked();
    void refreshClicked();
    void firstPageClicked();
    void previousPageClicked();
    void nextPageClicked();
    void lastPageClicked();
    void pageSizeChosen(const QString &text);

private:
    QToolButton *makeButton(const QString &iconFile, const QString &toolTip);
    void addEditButtons();
    void addPageSizeCombo(int pageSize);
    void addPageControls();

    QHBoxLayout *row = nullptr;
    QComboBox *pageSizeCombo = nullptr;
    QLineEdit *pageEdit = nullptr;
    QToolButton *firstPageButton = nullptr;
    QToolButton *prevPageButton = nullptr;
    QToolButton *nextPageButton = nullptr;
    QToolButton *lastPageButton = nullptr;
};
