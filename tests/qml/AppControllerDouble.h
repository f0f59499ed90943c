#pragma once

#include <QList>
#include <QObject>
#include <QRect>

// Stands in for the application controller: the welcome page reads `appVersion`, the shell
// reports its native tab area through `onNativeContainerGeometryChanged`.
class AppControllerDouble final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    using QObject::QObject;

    QString appVersion() const { return QStringLiteral("1.2.2"); }

    Q_INVOKABLE void onNativeContainerGeometryChanged(int x, int y, int w, int h)
    {
        geometryReports.append(QRect(x, y, w, h));
    }

    QList<QRect> geometryReports;
};
