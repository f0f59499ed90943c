#pragma once

#include <QObject>

// Stands in for the application controller: the welcome page reads only `appVersion`.
class AppControllerDouble final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    using QObject::QObject;

    QString appVersion() const { return QStringLiteral("1.2.2"); }
};
