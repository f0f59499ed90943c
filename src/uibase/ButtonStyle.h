#pragma once

#include <QString>

class StyleRules;

// The style sheet of a push or tool button, built from what a caller's buttons set: one rule for
// the button and one for each state that changes something. Callers name only what differs.

// What one state sets. An empty text or a negative number leaves the property out. Every member
// has a default, so callers name only what they set.
struct ButtonLook
{
    QString background = {};
    QString color = {};
    QString border = {}; // the whole border: "none", "1px solid #555555"
    QString borderColor = {};
    QString padding = {}; // "4px 12px"
    int radius = -1;      // border-radius in px
    int fontSize = -1;    // px
    bool bold = false;
    int minWidth = -1; // px
    QString more = {}; // any further declarations, each ending in ';'
};

struct ButtonStyle
{
    // The buttons the sheet styles, one selector: "QPushButton", "QWidget#bar QToolButton", ...
    QString selector = QStringLiteral("QPushButton");
    ButtonLook normal = {};
    ButtonLook hover = {};
    // Leaves a disabled button alone under the mouse.
    bool hoverOnlyWhenEnabled = false;
    ButtonLook focus = {};
    ButtonLook pressed = {};
    ButtonLook checked = {};
    ButtonLook disabled = {};
    // The declarations of the ::menu-indicator rule ("image: none;"); empty: no rule.
    QString menuIndicator = {};
};

// "1px solid <colour>", the border most buttons draw.
QString solidBorder(const QString &colour);

// Adds the rules in the order normal, :hover, :focus, :pressed, :checked, :disabled,
// ::menu-indicator, so a later state wins where two apply at once; a state that sets nothing gets
// no rule.
void addButtonRules(StyleRules &sheet, const ButtonStyle &style);

// The rules of addButtonRules as a sheet of their own.
QString buttonStyleSheet(const ButtonStyle &style);
