#pragma once

#include <QList>
#include <QString>

// A style sheet built rule by rule: each rule one selector (a comma-separated list counts as one)
// and its declarations in the order they were set. A rule that declares nothing is left out.
//
// How Qt ranks the rules that match one widget, and so how a sheet is laid out:
// 1. By whose sheet a rule comes from: the widget's own, then its parent's and so on up, the
//    application's last. A selector-less sheet set on a widget ("color: red;") is `* { ... }`
//    there: it styles that widget and every widget inside it.
// 2. Within one sheet, by the selector's specificity: each `#objectName` outweighs any number of
//    `:state` and `::part` names, which outweigh type names.
// 3. On a tie, the rule that comes later in the sheet.
// A window or tab that styles its children from one sheet of its own therefore names each child
// by object name (the `#name` gives the child's rules the weight a sheet of its own would) and
// adds a child's rules after those of the widgets around it.
class StyleRules final
{
public:
    // Starts a rule; the declarations that follow belong to it.
    StyleRules &rule(const QString &selector);

    // A declaration of the current rule. An empty value leaves it out.
    StyleRules &set(QLatin1StringView property, const QString &value);
    // A declaration in pixels. A negative number leaves it out.
    StyleRules &setPixels(QLatin1StringView property, int pixels);
    // Further declarations as written, each ending in ';'. An empty text adds nothing.
    StyleRules &setText(const QString &declarations);

    // Appends the rules of `other` after these.
    StyleRules &add(const StyleRules &other);

    // "selector { property: value; ... }", the rules one space apart.
    QString text() const;

private:
    struct Rule
    {
        QString selector;
        QString declarations;
    };
    QList<Rule> m_rules;
};
