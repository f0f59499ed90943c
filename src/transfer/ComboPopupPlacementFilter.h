#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;

// Opens a combo box's list directly below the box and exactly as wide, without a shadow:
// installed on the box's popup view (its parent), it places the popup window each time the
// view is shown.
class ComboPopupPlacementFilter final : public QObject
{
public:
    ComboPopupPlacementFilter(QComboBox *combo, QObject *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QComboBox> m_combo;
};

// The wizard's combo box look: the bordered combo style, at least `minHeight` pixels high when
// that is above 0, at most 12 visible entries, a frameless list placed below the box.
void configureWizardComboBox(QComboBox *combo, int minHeight);
// The style of configureWizardComboBox for the current theme, again after a theme switch.
void applyWizardComboStyle(QComboBox *combo);

// Puts the popup window of an open combo box below it, as wide as it, without a frame.
void repositionComboPopup(QComboBox *combo);
