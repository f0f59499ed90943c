#pragma once

class QString;
class QTreeWidget;

// Style sheets of the main window's frame for the current theme. The window applies them when
// it is built and again on every theme switch.
namespace MainWindowStyle {

QString centralWidget();
QString leftPanel();
QString searchEdit();
QString connectionTree();
QString tabWidget();
QString statusBar();
QString treeContextMenu();

// The tree's palette roles that the style sheet leaves to the palette.
void applyTreePalette(QTreeWidget *tree);

} // namespace MainWindowStyle
