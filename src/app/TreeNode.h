#pragma once

#include <QString>

#include <memory>
#include <vector>

// One node of TreeModel. Its kind numbering is the model's own: 0 group (and the hidden root),
// 1 connection, 2 database, 3 table.
struct TreeNode
{
    TreeNode *parent = nullptr;
    int kind = 1;
    QString label;
    QString id;
    QString icon;
    bool loading = false;
    bool expanded = false;
    std::vector<std::unique_ptr<TreeNode>> children;
};
