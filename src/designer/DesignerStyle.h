#pragma once

#include <QIcon>
#include <QString>

class StyleRules;

// The style sheets and icons of the table designer, built from the colours of the current theme
// at the moment of the call; the designer applies them again after every theme switch. The
// designer and each of its pages set one sheet of their own, which styles the widgets in them by
// object name.

// The designer's own sheet: its background, the toolbar "designerToolbar" with its buttons and
// separators "designerSeparator", the page tabs "designerTabs", the notice
// "designerLoadFailure" that stands in their place when the design could not be read, and the
// notice "designerPutBackNotice" under the toolbar while a save puts back what it had changed.
QString designerSheet();

// The rules the pages' sheets are made of. A page's sheet starts with its background; the rules
// of a part that sits inside another follow that other's.
void addDesignerPageRules(StyleRules &sheet);
// The grid named `grid`: its header, its cells, the editors and combo boxes in them.
void addDesignerGridRules(StyleRules &sheet, const QString &grid);
// The handle of the splitter named `splitter`.
void addDesignerSplitterRules(StyleRules &sheet, const QString &splitter);
// The button that `button` selects drawn as the page's one action ("QPushButton#update").
void addDesignerPrimaryButtonRules(StyleRules &sheet, const QString &button);
// The labels that `labels` selects ("#form QLabel").
void addDesignerFormLabelRules(StyleRules &sheet, const QString &labels);

// The sheet of a page that styles nothing but its background.
QString designerPageSheet();

// save.svg and key.svg keep their own colours; every other icon follows the theme.
QIcon designerToolbarIcon(const QString &iconFile, int size);
