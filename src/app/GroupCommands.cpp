#include "GroupCommands.h"

#include "ConnectionProfiles.h"
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "ProfileFileSync.h"
#include "StopWorkQuestion.h"
#include "TabArea.h"
#include "UserPrompts.h"

#include <QSignalBlocker>
#include <QTreeWidget>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QList<QTreeWidgetItem *> childrenOf(const QTreeWidgetItem *groupItem)
{
    QList<QTreeWidgetItem *> children;
    for (int i = 0; i < groupItem->childCount(); ++i)
        children.append(groupItem->child(i));
    return children;
}

} // namespace

GroupCommands::GroupCommands(Parts parts)
    : m_parts(std::move(parts))
{}

QTreeWidget *GroupCommands::tree() const
{
    return m_parts.profiles->tree();
}

void GroupCommands::newGroup()
{
    // The name is one that is free in what is stored now: a group of that name that another
    // copy made is shown first, so that the new group never takes it over.
    m_parts.file->showStored();
    const QString name = nextNewGroupName(tree());
    QTreeWidgetItem *made = nullptr;
    {
        // Made as the user sees it; the name editor's handler is for names the user types.
        const QSignalBlocker blocker(tree());
        made = appendGroupItem(tree(), name);
    }
    if (!m_parts.store([this, made] { m_parts.profiles->remove(made); }, {})) {
        m_parts.showStatus(QString());
        return;
    }
    // The save shows the groups as stored: the item is looked up again.
    QTreeWidgetItem *item = findGroupItem(tree(), name);
    if (!item)
        return;
    tree()->setCurrentItem(item);
    tree()->editItem(item, 0);
    m_parts.showStatus(u"Group '"_s + name +
                       u"' created. Press Enter to confirm or Esc to cancel."_s);
}

void GroupCommands::renameGroup(QTreeWidgetItem *groupItem)
{
    QTreeWidgetItem *item = groupAsStored(groupItem->text(0), u"Rename Group"_s);
    if (!item)
        return;
    {
        const QSignalBlocker blocker(tree());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    tree()->editItem(item, 0);
    m_parts.showStatus(u"Editing group name. Press Enter to confirm or Esc to cancel."_s);
}

void GroupCommands::nameChanged(QTreeWidgetItem *typedInto)
{
    const QString name = typedInto->text(0).trimmed();
    const QString previous = acceptedGroupName(typedInto);
    const std::optional<NameRefusal> refusal = nameRefusal(typedInto, previous, name);
    // A name typed in place (F2) renames the group as it is stored now, with the connections
    // another copy put in it meanwhile: the tree shows them under the old name first. The item
    // may leave the tree as it does, so it is looked up again.
    restoreName(typedInto);
    if (!refusal || refusal->showStored)
        m_parts.file->showStored();
    if (refusal) {
        UserPrompts::instance().warning(m_parts.dialogParent, refusal->title, refusal->text);
        return;
    }
    QTreeWidgetItem *groupItem = findGroupItem(tree(), previous);
    if (!groupItem)
        return;
    const QList<QTreeWidgetItem *> members = childrenOf(groupItem);
    const auto rename = [this, groupItem, members](const QString &to) {
        // The trimmed name goes back into the item, so that the tree, the profiles and the
        // stored group list all name the group alike.
        const QSignalBlocker blocker(tree());
        groupItem->setText(0, to);
        setAcceptedGroupName(groupItem, to);
        for (QTreeWidgetItem *member : members) {
            if (ConnectionInfo *profile = m_parts.profiles->find(member))
                profile->group = to;
        }
    };
    rename(name);
    if (!m_parts.store([rename, previous] { rename(previous); }, {})) {
        m_parts.showStatus(QString());
        return;
    }
    m_parts.showStatus(u"Group renamed to '"_s + name + u'\'');
}

void GroupCommands::deleteGroup(QTreeWidgetItem *groupItem)
{
    const QString name = groupItem->text(0);
    const QTreeWidgetItem *stored = groupAsStored(name, u"Delete Group"_s);
    if (!stored)
        return;
    // From the first question on, nothing more of the work that deleting the group ends is sent
    // until it has been answered.
    const QList<QWidget *> asked = tabsOf(stored);
    const TabArea::WorkHold hold =
        m_parts.tabs->holdWork(asked + m_parts.tabs->pagesWorkingOn(connectionsOf(stored), asked));
    if (UserPrompts::instance().question(
            m_parts.dialogParent, u"Delete Group"_s,
            u"Are you sure you want to delete group '%1' and all its connections?"_s.arg(name),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The questions run event loops; the group may have gone meanwhile.
    QTreeWidgetItem *item = findGroupItem(tree(), name);
    if (!item)
        return;
    if (!m_parts.tabs->confirmClosing(tabsOf(item), StopWorkAction::deletingGroup(),
                                      connectionsOf(item)))
        return;
    item = findGroupItem(tree(), name);
    if (!item)
        return;

    // Out of the tree while the save runs, and back in its place when it fails: its connections
    // keep their sessions and tabs until the group is surely gone.
    const int index = tree()->indexOfTopLevelItem(item);
    const bool expanded = item->isExpanded();
    tree()->takeTopLevelItem(index);
    const bool saved = m_parts.store(
        [this, item, index, expanded] {
            tree()->insertTopLevelItem(index, item);
            item->setExpanded(expanded);
        },
        {item});
    if (!saved) {
        m_parts.showStatus(QString());
        return;
    }
    m_parts.profiles->remove(item);
    // Another copy may have added a connection to the group meanwhile: it stays, in its group.
    if (!findGroupItem(tree(), name))
        m_parts.showStatus(u"Group deleted."_s);
}

QTreeWidgetItem *GroupCommands::groupAsStored(const QString &name, const QString &command) const
{
    m_parts.file->showStored();
    QTreeWidgetItem *item = findGroupItem(tree(), name);
    // A group that stays only for connections open here, which another copy deleted with it,
    // is gone as well.
    if (!item || m_parts.file->isGroupGoneElsewhere(name)) {
        UserPrompts::instance().warning(m_parts.dialogParent, command,
                                        ProfileFileSync::groupGoneText(name));
        return nullptr;
    }
    return item;
}

std::optional<GroupCommands::NameRefusal>
GroupCommands::nameRefusal(const QTreeWidgetItem *groupItem, const QString &previous,
                           const QString &name) const
{
    const NameRefusal taken{u"Duplicate Name"_s, u"A group with this name already exists."_s};
    switch (checkGroupName(tree(), groupItem, name)) {
    case GroupNameCheck::Empty:
        return NameRefusal{u"Invalid Name"_s, u"Group name cannot be empty."_s};
    case GroupNameCheck::Duplicate:
        return taken;
    case GroupNameCheck::Valid:
        break;
    }
    // Another copy may have renamed or deleted the group, or made one of that name, meanwhile.
    const std::optional<QStringList> stored = m_parts.file->storedGroupsNow();
    if (stored && !stored->contains(previous))
        return NameRefusal{u"Rename Group"_s, ProfileFileSync::groupGoneText(previous), true};
    if (stored && name != previous && stored->contains(name))
        return NameRefusal{taken.title, taken.text, true};
    return std::nullopt;
}

QList<QWidget *> GroupCommands::tabsOf(const QTreeWidgetItem *groupItem) const
{
    QList<QWidget *> pages;
    for (QTreeWidgetItem *member : childrenOf(groupItem))
        pages += m_parts.tabs->pagesOf(member);
    return pages;
}

QList<const DatabaseBridge *> GroupCommands::connectionsOf(const QTreeWidgetItem *groupItem) const
{
    QList<const DatabaseBridge *> connections;
    for (QTreeWidgetItem *member : childrenOf(groupItem)) {
        if (const DatabaseBridge *bridge =
                m_parts.sessions ? m_parts.sessions->bridge(member) : nullptr)
            connections.append(bridge);
    }
    return connections;
}

void GroupCommands::restoreName(QTreeWidgetItem *groupItem) const
{
    const QSignalBlocker blocker(tree());
    groupItem->setText(0, acceptedGroupName(groupItem));
}
