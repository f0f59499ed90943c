/*
 * Gives the wizard's combo boxes a shared look and places their popup lists.
 * configureWizardComboBox stores the minimum height as a dynamic property, applies the style and
 * installs a ComboPopupPlacementFilter on the list view. On each Show of that view the filter
 * defers repositionComboPopup, which moves the popup window under the box at the box's width.
 * applyWizardComboStyle rereads the stored height, so it can be called again after a theme switch.
 */
#include "ComboPopupPlacementFilter.h"

#include "AppTheme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QTimer>

using namespace Qt::StringLiterals;

ComboPopupPlacementFilter::ComboPopupPlacementFilter(QComboBox *combo, QObject *parent)
    : QObject(parent)
    , m_combo(combo)
{}

bool ComboPopupPlacementFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && m_combo && watched == m_combo->view()) {
        QComboBox *combo = m_combo;
        // A zero-length timer runs the placement after the showing that raised this event is done;
        // with the box as context, the call is dropped if the box is gone.
        QTimer::singleShot(0, combo, [combo] { repositionComboPopup(combo); });
    }
    // Returning false lets the view handle its Show event as usual.
    return false;
}

namespace {

const char kMinHeightProperty[] = "wizardComboMinHeight";

} // namespace

void configureWizardComboBox(QComboBox *combo, int minHeight)
{
    combo->setProperty(kMinHeightProperty, minHeight);
    applyWizardComboStyle(combo);
    combo->setMaxVisibleItems(12);
    QAbstractItemView *view = combo->view();
    view->setFrameShape(QFrame::NoFrame);
    // Set while the popup window is hidden: changing a shown window's flags would close it.
    if (QWidget *popup = view->window(); popup != combo->window())
        popup->setWindowFlag(Qt::NoDropShadowWindowHint, true);
    view->installEventFilter(new ComboPopupPlacementFilter(combo, view));
}

void applyWizardComboStyle(QComboBox *combo)
{
    QString style = AppTheme::comboStyleSheet(true);
    // A box that was never configured has no such property, so toInt gives 0 and no height rule is
    // added.
    if (const int minHeight = combo->property(kMinHeightProperty).toInt(); minHeight > 0)
        style += u" QComboBox { min-height: %1px; }"_s.arg(minHeight);
    combo->setStyleSheet(style);
}

void repositionComboPopup(QComboBox *combo)
{
    QWidget *popup = combo->view()->window();
    // A view without a window of its own has no separate popup to move.
    if (!popup || popup == combo->window())
        return;
    if (auto *frame = qobject_cast<QFrame *>(popup))
        frame->setFrameShape(QFrame::NoFrame);
    // Example: a box 200 px wide and 24 px high at global (100, 50) gets its popup at (100, 74),
    // 200 px wide, at the popup's own height.
    const QPoint topLeft = combo->mapToGlobal(QPoint(0, combo->height()));
    popup->setGeometry(topLeft.x(), topLeft.y(), combo->width(), popup->height());
}
