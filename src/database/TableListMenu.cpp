/*
 * Builds and runs the context menus of the table list. execTableListMenu takes the empty-area menu
 * when no row lies under the click, and otherwise resolves the target tables and runs the
 * selection menu. Each menu lives on the stack and runs through UserPrompts::execMenu at the click
 * mapped to global coordinates. The returned QAction is compared with the entries built, to choose
 * the TableActions call. tableMenuStyleSheet builds the sheet both menus use from AppTheme colors
 * through StyleRules.
 */
#include "TableListMenu.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"
#include "TableActions.h"
#include "TableContextTargets.h"
#include "UserPrompts.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

QAction *addEntry(QMenu &menu, const QString &text, const QString &icon = QString())
{
    // An empty icon path gives an entry without an icon.
    return icon.isEmpty() ? menu.addAction(text) : menu.addAction(QIcon(icon), text);
}

void runEmptyAreaMenu(QTableWidget *list, const QPoint &pos, const TableActions &actions,
                      bool canPaste)
{
    QMenu menu;
    // This menu has no submenu, so its sheet leaves out the arrow rule.
    menu.setStyleSheet(tableMenuStyleSheet(false));
    QAction *newTable = addEntry(menu, u"New Table"_s, u":/icons/new.svg"_s);
    QAction *paste = addEntry(menu, u"Paste Tables"_s, u":/icons/paste.svg"_s);
    // Only shows the key beside the entry; Ctrl+V on the list itself is handled by
    // TableListWidget.
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(canPaste);
    menu.addSeparator();
    QAction *importWizard = addEntry(menu, u"Import Wizard"_s, u":/icons/import.svg"_s);
    QAction *exportWizard = addEntry(menu, u"Export Wizard"_s, u":/icons/export.svg"_s);
    menu.addSeparator();
    QAction *execute = addEntry(menu, u"Execute SQL File..."_s, u":/icons/execute.svg"_s);
    QAction *refresh = addEntry(menu, u"Refresh"_s, u":/icons/refresh.svg"_s);

    QAction *chosen = UserPrompts::instance().execMenu(&menu, list->viewport()->mapToGlobal(pos));
    // Null when the menu was dismissed without a choice.
    if (!chosen)
        return;
    if (chosen == newTable) {
        actions.createTable();
    } else if (chosen == paste) {
        actions.paste();
    } else if (chosen == importWizard) {
        // Both wizards need a table, so on empty space they only show a hint.
        UserPrompts::instance().information(actions.dialogParent(), u"Import Wizard"_s,
                                            u"Please select a table first to import data."_s);
    } else if (chosen == exportWizard) {
        UserPrompts::instance().information(actions.dialogParent(), u"Export Wizard"_s,
                                            u"Please select a table first to export data."_s);
    } else if (chosen == execute) {
        actions.executeSqlFile();
    } else if (chosen == refresh) {
        actions.reload();
    }
}

void runSelectionMenu(QTableWidget *list, const QPoint &pos, const TableActions &actions,
                      const QStringList &targets, bool canPaste)
{
    // Several targets switch the entries to their plural texts and disable Rename.
    const bool several = targets.size() > 1;
    const auto text = [several](const QString &one, const QString &many) {
        return several ? many : one;
    };
    QMenu menu;
    // true, because of the Duplicate submenu's arrow.
    menu.setStyleSheet(tableMenuStyleSheet(true));
    QAction *open = menu.addAction(text(u"Open"_s, u"Open Tables"_s));
    QAction *design = menu.addAction(text(u"Design Table"_s, u"Design Tables"_s));
    QAction *newTable = menu.addAction(u"New Table"_s);
    menu.addSeparator();
    QAction *drop = menu.addAction(text(u"Drop Table"_s, u"Drop Tables"_s));
    QAction *truncate = menu.addAction(text(u"Truncate Table"_s, u"Truncate Tables"_s));
    // A child of the menu: the menu's sheet styles it too.
    QMenu *duplicateMenu = menu.addMenu(text(u"Duplicate Table"_s, u"Duplicate Tables"_s));
    QAction *duplicateWithData = duplicateMenu->addAction(u"Structure and Data"_s);
    QAction *duplicateStructure = duplicateMenu->addAction(u"Structure Only"_s);
    menu.addSeparator();
    QAction *importWizard =
        menu.addAction(text(u"Import Wizard"_s, u"Import Wizard (each table)"_s));
    QAction *exportWizard =
        menu.addAction(text(u"Export Wizard"_s, u"Export Wizard (each table)"_s));
    QAction *dump = menu.addAction(text(u"Dump SQL File"_s, u"Dump SQL Files"_s));
    menu.addSeparator();
    QAction *copy = menu.addAction(u"Copy Tables"_s);
    copy->setShortcut(QKeySequence::Copy);
    QAction *paste = menu.addAction(u"Paste Tables"_s);
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(canPaste);
    menu.addSeparator();
    QAction *rename = menu.addAction(u"Rename Table"_s);
    // Renaming works on one table only.
    rename->setEnabled(!several);
    QAction *refresh = menu.addAction(u"Refresh"_s);

    QAction *chosen = UserPrompts::instance().execMenu(&menu, list->viewport()->mapToGlobal(pos));
    // Disabled entries are ignored, so Rename with several tables and Paste without clipboard
    // content do nothing.
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == open)
        actions.open(targets);
    else if (chosen == design)
        actions.design(targets, u"Table schema updated."_s);
    else if (chosen == newTable)
        actions.createTable();
    else if (chosen == drop)
        actions.drop(targets, u"Table(s) dropped."_s);
    else if (chosen == truncate)
        actions.truncate(targets);
    else if (chosen == duplicateWithData || chosen == duplicateStructure)
        actions.duplicate(targets, chosen == duplicateWithData);
    else if (chosen == importWizard)
        actions.importEach(targets);
    else if (chosen == exportWizard)
        actions.exportEach(targets);
    else if (chosen == dump)
        actions.dump(targets);
    else if (chosen == copy)
        actions.copy(targets);
    else if (chosen == paste)
        actions.paste();
    else if (chosen == rename)
        actions.rename(targets.first());
    else if (chosen == refresh)
        actions.reload();
}

} // namespace

QString tableMenuStyleSheet(bool withSubmenus)
{
    using namespace AppTheme;
    // The property name shared by the item rule and the disabled rule.
    const auto color = QLatin1StringView("color");
    StyleRules sheet;
    sheet.rule(u"QMenu"_s)
        .set(QLatin1StringView("background-color"), bgPanel)
        .set(QLatin1StringView("border"), solidBorder(border))
        .setText(u"padding: 2px; border-radius: 6px;"_s);
    sheet.rule(u"QMenu::item"_s)
        .setText(u"padding: 4px 20px 4px 10px;"_s)
        .set(color, textPrimary)
        .setText(u"border-radius: 4px; margin: 0px 2px;"_s);
    sheet.rule(u"QMenu::item:selected"_s)
        .set(QLatin1StringView("background-color"), colorText(accent))
        .setText(u"color: white;"_s);
    sheet.rule(u"QMenu::separator"_s)
        .setText(u"height: 1px;"_s)
        .set(QLatin1StringView("background"), bgControl)
        .setText(u"margin: 2px 0px;"_s);
    // Without it a disabled entry would look like any other.
    sheet.rule(u"QMenu::item:disabled"_s).set(color, textDisabled);
    // The arrow rule, added only for menus that have submenus.
    if (withSubmenus) {
        sheet.rule(u"QMenu::right-arrow"_s)
            .setText(u"image: url(:/icons/chevron_right.svg); width: 10px; height: 10px; "
                     "right: 5px;"_s);
    }
    // Rules are written in the order set here, so the disabled color follows the item color.
    return sheet.text();
}

void execTableListMenu(QTableWidget *list, const QPoint &pos, const TableActions &actions,
                       bool canPaste)
{
    // pos is in viewport coordinates, which itemAt expects.
    QTableWidgetItem *item = list->itemAt(pos);
    if (!item) {
        runEmptyAreaMenu(list, pos, actions, canPaste);
        return;
    }
    const QStringList targets = resolveTableListContextTargets(list, item);
    // A row that resolves to no tables gets no menu.
    if (!targets.isEmpty())
        runSelectionMenu(list, pos, actions, targets, canPaste);
}
