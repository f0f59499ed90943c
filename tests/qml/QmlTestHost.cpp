/*
 * Builds each test's QML objects in one QQuickView whose engine gets the import path and context
 * properties from the options before anything is loaded. create, errorsOf, show and showUrl all
 * compile through a QQmlComponent. Text bodies get a fixed import header and the probe URL.
 * Objects that load are parented to the view's content item, so they live as long as the host.
 * show and showUrl then place the item, resize and show the window, and wait for it to be exposed.
 * The destructor waits for background delegate creation to finish before the view and its engine
 * are destroyed.
 */
#include "QmlTestHost.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

QByteArray withImports(const QByteArray &body)
{
    return "import QtQuick\nimport QtQuick.Controls.Basic\nimport QtQuick.Layouts\nimport "
           "Vadrel\n" +
           body;
}

// Text bodies are compiled under this URL, so relative references and error messages resolve as
// they would for a file at that path.
const QUrl probeUrl(QStringLiteral("qrc:/probe/Probe.qml"));

} // namespace

QmlTestHost::QmlTestHost()
    : QmlTestHost(Options{})
{}

// The properties are set on the root context here, before any component is made, so the first
// evaluation of each binding already finds them.
QmlTestHost::QmlTestHost(const Options &options)
    : m_themeManager(options.dark)
    , m_view(std::make_unique<QQuickView>())
{
    if (options.withImportPath)
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
    QQmlContext *context = m_view->engine()->rootContext();
    if (options.withThemeManager) {
        context->setContextProperty(QStringLiteral("ThemeMgr"),
                                    options.themeManager ? options.themeManager : &m_themeManager);
    }
    if (options.withApp)
        context->setContextProperty(QStringLiteral("App"), options.app ? options.app : &m_app);
    if (options.treeModel)
        context->setContextProperty(QStringLiteral("TreeMdl"), options.treeModel);
}

QmlTestHost::~QmlTestHost()
{
    // A view may still be making delegates in the background (a list scrolled a moment ago,
    // slowly on a busy machine); the engine warns when it goes before they are done.
    const QQmlIncubationController *incubation = engine()->incubationController();
    // Waits up to 20 seconds. If delegates remain after that, the test continues with a warning
    // rather than a failure.
    if (incubation &&
        !QTest::qWaitFor([incubation] { return incubation->incubatingObjectCount() == 0; }, 20000))
        qWarning() << "delegates still being made:" << incubation->incubatingObjectCount();
}

QQmlEngine *QmlTestHost::engine() const
{
    return m_view->engine();
}

QQuickWindow *QmlTestHost::window() const
{
    return m_view.get();
}

QObject *QmlTestHost::create(const QByteArray &body)
{
    QQmlComponent component(engine());
    component.setData(withImports(body), probeUrl);
    QObject *object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    object->setParent(m_view->contentItem());
    return object;
}

QString QmlTestHost::errorsOf(const QByteArray &body)
{
    QQmlComponent component(engine());
    component.setData(withImports(body), probeUrl);
    // Any object that loads is destroyed at once, since only the error text matters here. That
    // text is empty when the body loads.
    std::unique_ptr<QObject> object(component.create());
    return component.errorString();
}

QQuickItem *QmlTestHost::show(const QByteArray &body, const QSize &windowSize)
{
    QObject *object = create(body);
    // A body whose root is not a visual item is still created but gives null here, as does a
    // window that is never exposed.
    return place(object, windowSize) ? qobject_cast<QQuickItem *>(object) : nullptr;
}

QQuickItem *QmlTestHost::showUrl(const QUrl &url, const QSize &windowSize)
{
    QQmlComponent component(engine(), url);
    QObject *object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    object->setParent(m_view->contentItem());
    return place(object, windowSize) ? qobject_cast<QQuickItem *>(object) : nullptr;
}

bool QmlTestHost::place(QObject *object, const QSize &windowSize)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return false;
    // The object parent set earlier does not make the item draw; only the parent item does.
    item->setParentItem(m_view->contentItem());
    m_view->resize(windowSize);
    m_view->show();
    return QTest::qWaitForWindowExposed(m_view.get());
}

QVariant QmlTestHost::read(const QObject *object, const char *path)
{
    // Follows each dotted name from the object reached so far. For example,
    // background.border.color reads background, then its border, then that object's color. If an
    // earlier step yields no object, an empty QVariant is returned.
    const QList<QByteArray> names = QByteArray(path).split('.');
    QVariant value;
    for (const QByteArray &name : names) {
        if (!object)
            return {};
        value = object->property(name.constData());
        object = value.value<QObject *>();
    }
    return value;
}

QColor QmlTestHost::colour(const QObject *object, const char *path)
{
    return read(object, path).value<QColor>();
}

QQuickItem *QmlTestHost::item(const QObject *object, const char *path)
{
    return read(object, path).value<QQuickItem *>();
}

QQuickItem *QmlTestHost::findItem(QQuickItem *root, const QString &objectName)
{
    // Searches depth-first with the root before its children, so the first match in that order
    // wins. A null root gives null.
    if (!root || root->objectName() == objectName)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}
