#pragma once

#include <QString>

// The style sheets of the data tab, built from the colours of the theme in force when called.
namespace DataTableViewerStyle {

// The overlay's label shows a failed load in the danger colour while this property is true.
inline constexpr char loadFailedProperty[] = "loadFailed";

// The data tab's one style sheet. The tab's parts are found by object name: the toolbar
// "dataTableToolbar" with its buttons and the search box "dataTableSearch"; the grid
// "dataTableGrid" with its row header "dataTableRowHeader"; the bottom bar "dataTablePagingBar"
// with its buttons, "pageSizeCombo" and "pageEdit"; the layer over the grid "loadingOverlay"
// with its label "loaderLabel".
QString sheet();

// The bottom bar's "Rows:" label has a sheet of its own, set once when it is built: it keeps the
// colour of that theme.
QString rowsLabel();

QString columnMenu();
QString contextMenu();
// The in-cell line editor: no frame, the grid's own colours.
QString tableCellEditorStyleSheet();

} // namespace DataTableViewerStyle
