#pragma once

#include <QIcon>
#include <QString>

// Style sheets and icons of the table designer, built from the colours of the current theme
// at the moment of the call; the designer applies them again after every theme switch.

QString designerTabWidgetStyleSheet();
QString designerTabPageStyleSheet();   // the designer itself and every page
QString designerDataTableStyleSheet(); // every grid of the designer
QString designerTopBarStyleSheet();
QString designerToolButtonStyleSheet();
QString designerSeparatorStyleSheet();
QString designerSplitterStyleSheet();
QString designerCommentTextAreaStyle();
QString designerPrimaryButtonStyle();
QString designerOptionsFormLabelStyle();
QString designerOptionComboStyle();    // the Options page's combo boxes
QString designerOptionLineEditStyle(); // the Options page's auto-increment field
QString designerSqlEditorStyleSheet(); // the trigger statement editor and the SQL preview
// save.svg and key.svg keep their own colours; every other icon follows the theme.
QIcon designerToolbarIcon(const QString &iconFile, int size);
