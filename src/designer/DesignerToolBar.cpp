/*
 * Builds the designer's top bar: a Save button, a Stop button hidden until shown, a separator, and
 * a stacked widget that holds one tool row per page and shows one at a time. addRow turns
 * DesignerTool entries into buttons or separators and connects clicks to their triggers; showRow
 * and currentRow set and read the stack index that addRow returned. Every button records its icon
 * file in a dynamic property, which reloadTheme reads to draw each icon again after a theme
 * switch.
 */
#include "DesignerToolBar.h"

#include "DesignerStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// Dynamic property on each button holding its icon file; reloadTheme reads it back.
const char iconFileProperty[] = "toolbarIconFile";

QToolButton *createToolButton(const DesignerTool &tool, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // With text the button shows it beside the icon; a tool without text is icon only.
    if (!tool.text.isEmpty()) {
        button->setText(tool.text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setProperty(iconFileProperty, tool.iconFile);
    button->setIcon(designerToolbarIcon(tool.iconFile, 16));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setToolTip(tool.toolTip);
    return button;
}

QFrame *createSeparator(QWidget *parent)
{
    auto *separator = new QFrame(parent);
    separator->setObjectName(u"designerSeparator"_s);
    // The designer's style sheet paints its background between its margins as the line: a
    // drawn VLine would take the text colour instead.
    separator->setFrameShape(QFrame::NoFrame);
    separator->setFixedWidth(1);
    return separator;
}

} // namespace

DesignerToolBar::DesignerToolBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"designerToolbar"_s);
    setFixedHeight(32);
    // Without this attribute a plain QWidget does not paint the background its style sheet gives
    // it.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    // Its trigger is empty and no click is connected here; it is reached through saveButton().
    m_save = createToolButton({u"Save"_s, u"save.svg"_s, u"Save table structure"_s, {}}, this);
    layout->addWidget(m_save);
    m_stop = createToolButton(
        {u"Stop"_s, u"stop_red.svg"_s, u"Stop the save: what it has not done is not done"_s, {}},
        this);
    m_stop->setObjectName(u"designerStopSaveButton"_s);
    m_stop->hide();
    layout->addWidget(m_stop);
    layout->addWidget(createSeparator(this));
    m_rows = new QStackedWidget(this);
    // Stretch factor 1 gives the tool rows all the width left after Save, Stop and the separator.
    layout->addWidget(m_rows, 1);
}

int DesignerToolBar::addRow(const QList<DesignerTool> &tools)
{
    auto *row = new QWidget(m_rows);
    // An empty list still adds an empty widget, so such a page has an index too, and showing it
    // leaves the row area blank.
    if (!tools.isEmpty()) {
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        for (const DesignerTool &tool : tools) {
            // A tool with neither text nor icon file becomes a separator and gets no button.
            if (tool.text.isEmpty() && tool.iconFile.isEmpty()) {
                layout->addWidget(createSeparator(row));
                continue;
            }
            QToolButton *button = createToolButton(tool, row);
            // The trigger is copied into the lambda; an empty std::function makes a button that
            // does nothing when clicked.
            connect(button, &QToolButton::clicked, this, [trigger = tool.trigger] {
                if (trigger)
                    trigger();
            });
            layout->addWidget(button);
        }
        // The stretch after the last button keeps the row's buttons packed at its left.
        layout->addStretch();
    }
    // Rows are numbered in the order added: the first row is 0, the next 1, and so on.
    return m_rows->addWidget(row);
}

void DesignerToolBar::showRow(int index)
{
    m_rows->setCurrentIndex(index);
}

int DesignerToolBar::currentRow() const
{
    return m_rows->currentIndex();
}

void DesignerToolBar::reloadTheme()
{
    // findChildren searches recursively, so this reaches Save, Stop and the buttons of every row,
    // shown or not; a text-only button has an empty icon file and is skipped.
    for (QToolButton *button : findChildren<QToolButton *>()) {
        const QString iconFile = button->property(iconFileProperty).toString();
        if (!iconFile.isEmpty())
            button->setIcon(designerToolbarIcon(iconFile, 16));
    }
}
