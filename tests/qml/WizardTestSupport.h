/*
 * Gives the wizard tests a controller double and helpers to find and click items.
 * WizardControllerDouble records each invokable call in calls and then runs duringCall, so a test
 * can look at the window while the call is still in progress. executeRoutineSql returns
 * runRoutine's answer if that is set, and routineResult otherwise. The WizardTest helpers walk the
 * item tree through childItems, open a window made by QmlTestHost::create with the controller set,
 * and click an item at its centre in scene coordinates.
 */
#pragma once

#include "QmlTestHost.h"

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <functional>

// Stands in for the controller that the wizards call; no class of the program provides one. It
// records each call as "name" or "name:argument", and lets a test look at the window during it.
class WizardControllerDouble final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList tableColumns MEMBER tableColumns NOTIFY tableColumnsChanged)
    Q_PROPERTY(QStringList sourceHeaders MEMBER sourceHeaders NOTIFY sourceHeadersChanged)
    Q_PROPERTY(QString lastError MEMBER lastError CONSTANT)

public:
    using QObject::QObject;

    QStringList calls;
    QStringList tableColumns;
    QStringList sourceHeaders;
    QString lastError;
    bool routineResult = true;
    // When set, this decides executeRoutineSql's result from the SQL text; routineResult is used
    // only while it is empty.
    std::function<bool(const QString &)> runRoutine;
    // Runs after the call has been recorded and before the invokable returns, so calls already
    // includes the current call.
    std::function<void()> duringCall;

    Q_INVOKABLE void browseFile(int formatIndex)
    {
        record(QStringLiteral("browseFile:%1").arg(formatIndex));
    }
    Q_INVOKABLE void startImport() { record(QStringLiteral("startImport")); }
    Q_INVOKABLE void browseDest() { record(QStringLiteral("browseDest")); }
    Q_INVOKABLE void startExport() { record(QStringLiteral("startExport")); }
    Q_INVOKABLE bool executeRoutineSql(const QString &sql)
    {
        record(QStringLiteral("executeRoutineSql:") + sql);
        return runRoutine ? runRoutine(sql) : routineResult;
    }

    // Writing the member directly from C++ would not notify QML. These setters emit the change
    // signal so that bindings on the property re-evaluate.
    void setTableColumns(const QStringList &columns)
    {
        tableColumns = columns;
        emit tableColumnsChanged();
    }
    void setSourceHeaders(const QStringList &headers)
    {
        sourceHeaders = headers;
        emit sourceHeadersChanged();
    }

signals:
    void tableColumnsChanged();
    void sourceHeadersChanged();

private:
    void record(const QString &call)
    {
        calls << call;
        if (duringCall)
            duringCall();
    }
};

namespace WizardTest {

// Every item of the window, delegates of views and open popups included.
inline QList<QQuickItem *> itemsBelow(QQuickItem *root)
{
    QList<QQuickItem *> items;
    // Each child comes just before its own descendants, so the list is in depth-first order and
    // itemNamed returns the first match in that order.
    for (QQuickItem *child : root->childItems())
        items << child << itemsBelow(child);
    return items;
}

inline QList<QQuickItem *> itemsNamed(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *item : itemsBelow(root)) {
        if (item->objectName() == QLatin1String(name))
            found << item;
    }
    return found;
}

inline QQuickItem *itemNamed(QQuickItem *root, const char *name)
{
    // value(0) gives null when nothing matches, instead of failing on an empty list.
    return itemsNamed(root, name).value(0);
}

inline QQuickItem *itemNamed(QQuickWindow *window, const char *name)
{
    return itemNamed(window->contentItem(), name);
}

// Creates the window type and shows it; the host keeps it alive.
inline QQuickWindow *openWindow(QmlTestHost &host, const QByteArray &body,
                                QObject *controller = nullptr)
{
    auto *window = qobject_cast<QQuickWindow *>(host.create(body));
    if (!window)
        return nullptr;
    if (controller)
        window->setProperty("controller", QVariant::fromValue(controller));
    window->show();
    // Returns null if the window is not exposed within the wait's timeout.
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

inline QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickWindow *window, const QQuickItem *item)
{
    // The mouse is moved first, so items that react to hover see the pointer before the press.
    QTest::mouseMove(window, centreOf(item));
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
}

inline void clickNamed(QQuickWindow *window, const char *name)
{
    QQuickItem *item = itemNamed(window, name);
    // On a missing item, QVERIFY2 records the failure and returns from this helper only; the
    // calling test keeps running unless it checks for the failure.
    QVERIFY2(item, name);
    click(window, item);
}

} // namespace WizardTest
