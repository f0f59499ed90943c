/*
 * Opens the QML connection editor and attaches a helper that handles its answer. The helper is
 * parented to the main window. When the dialog opens, the helper notes the edited item's stored
 * profile and name. On accept it adds a profile, or updates the edited one if its name has not
 * changed since the dialog opened. A NotSaved or GroupGone result keeps the window open with an
 * error, refills it with the stored profile, or closes it. Any other outcome, and also cancelling
 * or closing the window, ends with finish deleting both the window and the helper.
 */
#include "ConnectionDialogHelper.h"

#include "ConnectionEditorMap.h"
#include "ConnectionProfiles.h"
#include "QmlEmbedding.h"

#include <QQuickWindow>
#include <QStatusBar>

#include <utility>

bool ConnectionDialogHelper::open(const Parts &parts, QQmlApplicationEngine *engine,
                                  QTreeWidgetItem *editedItem, const QVariantMap &initialInfo)
{
    QObject *qmlWindow = openQmlWindow(
        engine, QUrl(QStringLiteral("qrc:/src/qml/dialogs/ConnectionDialog.qml")), parts.window);
    // If the QML window cannot be created, no helper exists and the caller gets false.
    if (!qmlWindow)
        return false;
    if (!initialInfo.isEmpty())
        qmlWindow->setProperty("initialInfo", initialInfo);
    auto *helper = new ConnectionDialogHelper(parts, qmlWindow, editedItem);
    // These connections use string names because the signals are declared in QML, and no C++
    // member function pointers exist for them.
    connect(qmlWindow, SIGNAL(accepted(QVariant)), helper, SLOT(onAccepted(QVariant)));
    connect(qmlWindow, SIGNAL(rejected()), helper, SLOT(onRejected()));
    return true;
}

ConnectionDialogHelper::ConnectionDialogHelper(Parts parts, QObject *qmlWindow,
                                               QTreeWidgetItem *editedItem)
    : QObject(parts.window)
    , m_parts(std::move(parts))
    , qmlWindow(qmlWindow)
    , editedItem(editedItem)
{
    // This snapshot is taken at open; onAccepted compares the profile's name against it to detect
    // that the profile changed underneath the editor.
    if (const std::optional<ConnectionInfo> stored = m_parts.profiles->profile(editedItem)) {
        editedName = stored->displayName;
        shown = *stored;
    }
    // OK and Cancel close the window after their signal; then the answer has been handled.
    // (By name: the signal's argument type is private to Qt Quick.)
    if (qobject_cast<QQuickWindow *>(qmlWindow))
        connect(qmlWindow, SIGNAL(closing(QQuickCloseEvent *)), this, SLOT(onRejected()));
}

void ConnectionDialogHelper::onAccepted(const QVariant &infoVar)
{
    // Closing the window emits closing after accepted, and deleteLater does not block signals in
    // the meantime. This guard makes the answer count only once.
    if (finished)
        return;
    const QVariantMap map = infoVar.toMap();
    ProfileChange change;
    if (editedItem) {
        const std::optional<ConnectionInfo> stored = m_parts.profiles->profile(editedItem);
        // If the item no longer has a profile, or its name differs from the snapshot,
        // updateProfile is skipped. change then keeps its default-constructed value.
        if (stored && stored->displayName == editedName)
            change = m_parts.updateProfile(editedItem, profileFromEditorMap(map, *stored));
    } else {
        change = m_parts.addProfile(profileFromEditorMap(map));
    }

    if (change.status == ProfileChange::Status::NotSaved ||
        change.status == ProfileChange::Status::GroupGone) {
        // The command has told why. The window stays open with what the user entered, or shows
        // the profile as another copy of the program changed it, or closes when another copy
        // deleted it.
        const EditorNext next =
            editedItem ? editorNextAfter(change, shown) : EditorNext::KeepEntered;
        if (next == EditorNext::Close) {
            finish();
            return;
        }
        if (qmlWindow) {
            // The form is refilled from shown, as editorNextAfter left it, before the error text
            // appears.
            if (next == EditorNext::ShowStored)
                qmlWindow->setProperty("initialInfo", connectionEditorMap(shown));
            qmlWindow->setProperty("errorText",
                                   QStringLiteral("The connection could not be saved."));
        }
        return;
    }
    if (change.status == ProfileChange::Status::Saved) {
        m_parts.statusBar->showMessage(
            QStringLiteral("Connection '") + change.displayName +
            (editedItem ? QStringLiteral("' updated.") : QStringLiteral("' added.")));
    }
    finish();
}

void ConnectionDialogHelper::onRejected()
{
    if (!finished)
        finish();
}

void ConnectionDialogHelper::finish()
{
    finished = true;
    if (qmlWindow)
        qmlWindow->deleteLater();
    // The helper deletes itself as well. Its parent window would also delete it if that window
    // went first.
    deleteLater();
}
