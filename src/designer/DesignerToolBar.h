#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QToolButton;

// One button of a page's tool row; a tool without text and icon is a separator.
struct DesignerTool
{
    QString text;
    QString iconFile; // a file of the icons resource
    QString toolTip;
    std::function<void()> trigger;
};

// The designer's top bar: the Save button (with its Stop while a save runs), then the tool row
// of the page on show. The designer's style sheet styles it by its object name,
// "designerToolbar".
class DesignerToolBar final : public QWidget
{
    Q_OBJECT

public:
    explicit DesignerToolBar(QWidget *parent = nullptr);

    QToolButton *saveButton() const { return m_save; }
    // Shown only while a save runs.
    QToolButton *stopButton() const { return m_stop; }
    // Adds a tool row and returns its index; a row without tools is empty.
    int addRow(const QList<DesignerTool> &tools);
    void showRow(int index);
    int currentRow() const;
    // Draws the buttons' icons in the colours of the current theme.
    void reloadTheme();

private:
    QToolButton *m_save = nullptr;
    QToolButton *m_stop = nullptr;
    QStackedWidget *m_rows = nullptr;
};
