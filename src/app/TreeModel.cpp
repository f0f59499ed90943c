/*
 * Keeps groups, connections, databases and tables as a tree of owned TreeNode objects under a
 * hidden root, and shows it to views through QAbstractItemModel with one column and named roles. A
 * model index carries a raw pointer to its node: nodeFor turns an index back into that node, and
 * indexFor finds a node's row by scanning its parent's children. The add methods find their parent
 * by kind and by a composed id, then all go through appendChild, which wraps the insertion in the
 * begin and end calls views need. Nodes are only appended; clear resets the whole model at once.
 */
#include "TreeModel.h"

namespace {

// Passed as the kind to match nodes of every kind; the real kinds run from 0 to 3.
constexpr int kAnyKind = -1;

// Depth-first, pre-order: the first node with the id (and the kind, unless any will do).
TreeNode *findById(TreeNode *node, const QString &id, int kind = kAnyKind)
{
    // The root's id is empty, so an empty id searched with any kind returns the root itself;
    // otherwise the first match in pre-order wins.
    if (node->id == id && (kind == kAnyKind || node->kind == kind))
        return node;
    for (const auto &child : node->children) {
        if (TreeNode *found = findById(child.get(), id, kind))
            return found;
    }
    return nullptr;
}

// One name as a part of a database's or table's id: the separator "/" and the escape "%" are
// escaped, so that ids stay unique whatever the names hold ("a/b" + "c" and "a" + "b/c"). Names
// without either keep their text.
QString idPart(const QString &name)
{
    // For example "a/b" becomes "a%2Fb" and "50%" becomes "50%25"; plain names are returned
    // untouched.
    if (!name.contains(u'/') && !name.contains(u'%'))
        return name;
    QString part = name;
    // "%" must be replaced first, or the "%" of a freshly written "%2F" would turn into "%252F".
    part.replace(u'%', QStringLiteral("%25"));
    part.replace(u'/', QStringLiteral("%2F"));
    return part;
}

QString databaseId(const QString &connectionId, const QString &dbName)
{
    // For example, connection "c1" and database "x/y" give "c1/x%2Fy".
    return idPart(connectionId) + u'/' + idPart(dbName);
}

std::unique_ptr<TreeNode> makeNode(int kind, const QString &label, const QString &id,
                                   const QString &icon)
{
    auto node = std::make_unique<TreeNode>();
    node->kind = kind;
    node->label = label;
    node->id = id;
    node->icon = icon;
    return node;
}

} // namespace

TreeModel::TreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(makeNode(0, QStringLiteral("root"), QString(), QString()))
{}

TreeModel::~TreeModel() = default;

TreeNode *TreeModel::nodeFor(const QModelIndex &index) const
{
    // An invalid index stands for the hidden root, so index and rowCount on the top level read the
    // root's children.
    return index.isValid() ? static_cast<TreeNode *>(index.internalPointer()) : m_root.get();
}

QModelIndex TreeModel::indexFor(const TreeNode *node) const
{
    // The root and a node with no parent have no index; views reach top-level items through an
    // invalid parent.
    if (!node || node == m_root.get() || !node->parent)
        return {};
    const auto &siblings = node->parent->children;
    // Linear in the number of siblings, and paid on every parent() call.
    for (size_t row = 0; row < siblings.size(); ++row) {
        if (siblings[row].get() == node)
            return createIndex(int(row), 0, const_cast<TreeNode *>(node));
    }
    return {};
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const TreeNode *parentNode = nodeFor(parent);
    // Only column 0 exists; a row out of range gives an invalid index instead of reading past the
    // vector.
    if (column != 0 || row < 0 || row >= int(parentNode->children.size()))
        return {};
    return createIndex(row, 0, parentNode->children[size_t(row)].get());
}

QModelIndex TreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const TreeNode *parentNode = nodeFor(child)->parent;
    // Top-level items report an invalid parent rather than an index for the hidden root.
    if (!parentNode || parentNode == m_root.get())
        return {};
    return indexFor(parentNode);
}

int TreeModel::rowCount(const QModelIndex &parent) const
{
    return int(nodeFor(parent)->children.size());
}

int TreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TreeNode *node = nodeFor(index);
    switch (role) {
    // DisplayRole and LabelRole give the same text, so widget views and QML delegates both read
    // the label.
    case Qt::DisplayRole:
    case LabelRole:
        return node->label;
    case KindRole:
        return node->kind;
    case IdRole:
        return node->id;
    case IconRole:
        return node->icon;
    case LoadingRole:
        return node->loading;
    case ExpandedRole:
        return node->expanded;
    case HasChildrenRole:
        return !node->children.empty();
    default:
        return {};
    }
}

QHash<int, QByteArray> TreeModel::roleNames() const
{
    // QML delegates see the roles by these names; the id is exposed as nodeId.
    return {
        {LabelRole, QByteArrayLiteral("label")},
        {KindRole, QByteArrayLiteral("kind")},
        {IdRole, QByteArrayLiteral("nodeId")},
        {IconRole, QByteArrayLiteral("icon")},
        {LoadingRole, QByteArrayLiteral("loading")},
        {ExpandedRole, QByteArrayLiteral("expanded")},
        {HasChildrenRole, QByteArrayLiteral("hasChildren")},
    };
}

void TreeModel::appendChild(TreeNode *parent, std::unique_ptr<TreeNode> child)
{
    // The child always goes last, so its row is the current count: a parent with two children gets
    // row 2.
    const int row = int(parent->children.size());
    const QModelIndex parentIndex = indexFor(parent);
    // The parent's index is taken before the insert, and begin and end bracket the push_back so
    // that views see the rows change consistently.
    beginInsertRows(parentIndex, row, row);
    // Setting the back pointer lets parent() and indexFor walk up from the new node.
    child->parent = parent;
    parent->children.push_back(std::move(child));
    endInsertRows();
    // The first child turns the parent's "hasChildren" role; views that show it must hear so.
    if (row == 0 && parentIndex.isValid())
        emit dataChanged(parentIndex, parentIndex, {HasChildrenRole});
}

void TreeModel::addGroup(const QString &name)
{
    // A group's id is its name, so two groups of the same name share one id and addConnection
    // picks the first.
    appendChild(m_root.get(), makeNode(0, name, name, QStringLiteral(":/icons/folder.svg")));
}

void TreeModel::addConnection(const QString &parentGroup, const QString &id, const QString &label)
{
    TreeNode *parent = m_root.get();
    // Only top-level groups are searched; an unknown or empty group name puts the connection
    // straight under the root.
    for (const auto &top : m_root->children) {
        if (top->kind == 0 && top->id == parentGroup) {
            parent = top.get();
            break;
        }
    }
    appendChild(parent, makeNode(1, label, id, QStringLiteral(":/icons/connection.svg")));
}

void TreeModel::addDatabase(const QString &connectionId, const QString &dbName)
{
    // The connection, not a group of the same name; an empty id stands for the hidden root.
    TreeNode *parent =
        connectionId.isEmpty() ? m_root.get() : findById(m_root.get(), connectionId, 1);
    // An unknown connection id adds nothing and reports nothing.
    if (!parent)
        return;
    appendChild(parent, makeNode(2, dbName, databaseId(connectionId, dbName),
                                 QStringLiteral(":/icons/database.svg")));
}

void TreeModel::addTable(const QString &connectionId, const QString &dbName,
                         const QString &tableName)
{
    // The id is rebuilt exactly as addDatabase wrote it, so the table is found only under a
    // database added with the same connection id and name.
    const QString parentId = databaseId(connectionId, dbName);
    TreeNode *parent = findById(m_root.get(), parentId, 2);
    if (!parent)
        return;
    // For example connection "c1", database "db" and table "t" give the id "c1/db/t".
    appendChild(parent, makeNode(3, tableName, parentId + u'/' + idPart(tableName),
                                 QStringLiteral(":/icons/table.svg")));
}

void TreeModel::setLoading(const QString &id, bool loading)
{
    // Any kind matches here, so the first node in pre-order with this id is the one marked.
    TreeNode *node = findById(m_root.get(), id);
    if (!node)
        return;
    node->loading = loading;
    // The hidden root has no index that a view could show, so there is nothing to announce.
    const QModelIndex index = indexFor(node);
    if (index.isValid())
        emit dataChanged(index, index, {LoadingRole});
}

void TreeModel::clear()
{
    beginResetModel();
    // Each child's unique_ptr frees its whole subtree; the root itself stays.
    m_root->children.clear();
    endResetModel();
}
