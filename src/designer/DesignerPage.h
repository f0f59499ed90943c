#pragma once

#include "DesignClauses.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QWidget>

// One page of the table designer. The designer asks its pages through this interface, so that
// it stays a frame that knows no page's grid.
class DesignerPage : public QWidget
{
    Q_OBJECT

public:
    explicit DesignerPage(QWidget *parent = nullptr);

    // Edits that the page keeps apart from the design's dirty flag (text the page writes with
    // its own statement). While one page has them the designer counts as dirty, so closing
    // the tab asks first.
    virtual bool hasPendingEdits() const;
    // Columns were removed on the Fields page: drop the rows of constraints that name one.
    virtual void removeRowsReferencingColumns(const QSet<QString> &columns);
    // Restyles the page from the current theme.
    virtual void reloadTheme();
    // This page's part of saving the design (see DesignClauses): its rows against what was last
    // loaded, for a save that drops `droppedColumns` and renames columns as `nameChanges` says
    // (server name to new name). None when the page is untouched or saves nothing.
    virtual DesignClauses saveClauses(const QSet<QString> &droppedColumns,
                                      const QMap<QString, QString> &nameChanges) const;

signals:
    // The user changed the design: the designer marks itself dirty.
    void edited();
    void pendingEditsChanged();
};
