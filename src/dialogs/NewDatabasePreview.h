#pragma once

#include <QObject>

// What the QML New Database window shows as its statement, built by the same code that builds
// the statement its controller runs. The opener hands one to the window (its property
// "statementSource"), so the window never assembles SQL itself.
class NewDatabasePreview final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // See newDatabasePreview().
    Q_INVOKABLE QString statement(const QString &typedName, const QString &charset,
                                  const QString &collation) const;
};
