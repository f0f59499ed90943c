#pragma once

class QPoint;
class QWidget;

// The entries of the data grid's context menu.
enum class GridMenuEntry {
    None, // closed without a choice
    Copy,
    CopyFieldName,
    Paste,
    Refresh,
    DeleteRecord,
    TruncateTable,
    ImportWizard,
};

// Shows the grid's context menu at a global position and returns the entry chosen.
GridMenuEntry execGridContextMenu(QWidget *parent, const QPoint &globalPos);
