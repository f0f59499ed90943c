#pragma once

class QString;
class QTreeWidget;

// Style sheets of the main window's frame for the current theme. The window applies them when
// it is built and again on every theme switch.
namespace MainWindowStyle {

// The window's one sheet. It styles the parts by their object names: the central widget
// "centralWidget" and everything in it, the "leftPanel" with everything in it, the "searchEdit",
// the "connectionTree", the "tabWidget" with the tab widgets of its pages, the status bar, and the
// toolbar with its menus.
QString window();
QString treeContextMenu();

// The tree's palette roles that the style sheet leaves to the palette.
void applyTreePalette(QTreeWidget *tree);

} // namespace MainWindowStyle
