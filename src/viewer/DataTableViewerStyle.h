#pragma once

#include <QString>

// The style sheets of the data tab, built from the colours of the theme in force when called.
namespace DataTableViewerStyle {

QString viewer();
QString toolbar();
QString toolbarButton();
QString searchBox();
QString verticalHeader();
QString grid();
QString bottomBar();
QString bottomButton();
QString rowsLabel();
QString pageSizeCombo();
QString pageBox();
QString overlay();
QString overlayLabel();
QString overlayErrorLabel();
QString columnMenu();
QString contextMenu();
// The in-cell line editor: no frame, the grid's own colours.
QString tableCellEditorStyleSheet();

} // namespace DataTableViewerStyle
