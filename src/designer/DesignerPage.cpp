/*
 * Defaults for designer pages: no pending edits, nothing to remove, no save clauses, and a sheet
 * that styles only the background.
 */
#include "DesignerPage.h"

#include "DesignerStyle.h"

DesignerPage::DesignerPage(QWidget *parent)
    : QWidget(parent)
{}

bool DesignerPage::hasPendingEdits() const
{
    return false;
}

void DesignerPage::removeRowsReferencingColumns(const QSet<QString> &) {}

void DesignerPage::reloadTheme()
{
    setStyleSheet(designerPageSheet());
}

DesignClauses DesignerPage::saveClauses(const QSet<QString> &, const QMap<QString, QString> &) const
{
    return {};
}
