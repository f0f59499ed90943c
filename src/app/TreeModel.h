#pragma once

#include "TreeNode.h"

#include <QAbstractItemModel>

#include <memory>

// A read-only tree of groups, connections, databases and tables for QML sidebars. Only its
// invokable methods add nodes.
class TreeModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        LabelRole = Qt::UserRole + 1,
        KindRole,
        IdRole,
        IconRole,
        LoadingRole,
        ExpandedRole,
        HasChildrenRole,
    };
    Q_ENUM(Roles)

    explicit TreeModel(QObject *parent = nullptr);
    ~TreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Node ids: a group's is its name and a connection's the id given; a database's is the
    // connection id, "/" and its name, a table's its database's id, "/" and its name, where
    // each part has "%" and "/" written as %25 and %2F, so that no two of them are the same.
    Q_INVOKABLE void addGroup(const QString &name);
    Q_INVOKABLE void addConnection(const QString &parentGroup, const QString &id,
                                   const QString &label);
    Q_INVOKABLE void addDatabase(const QString &connectionId, const QString &dbName);
    Q_INVOKABLE void addTable(const QString &connectionId, const QString &dbName,
                              const QString &tableName);
    Q_INVOKABLE void setLoading(const QString &id, bool loading);
    Q_INVOKABLE void clear();

private:
    TreeNode *nodeFor(const QModelIndex &index) const;
    QModelIndex indexFor(const TreeNode *node) const;
    void appendChild(TreeNode *parent, std::unique_ptr<TreeNode> child);

    std::unique_ptr<TreeNode> m_root;
};
